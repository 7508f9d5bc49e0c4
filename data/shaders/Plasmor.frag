#version 330 core
// A dense, glossy plasma with metallic folds: a plasma height field lit as polished metal.
uniform float time;
uniform vec2 dimensions;
uniform float beta;
uniform float gamma;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

float field(vec2 p)
{
    float t = time * 0.5;
    return sin(p.x * 2.0 + t) + sin(p.y * 2.3 - t * 0.8) + sin((p.x + p.y) * 1.7 + t * 1.2) + sin(length(p) * 3.0 * (0.5 + beta) - t);
}

void main()
{
    vec2 p = centred() * 3.0;
    float h = field(p);
    vec2 e = vec2(0.01, 0.0);
    vec3 n = normalize(vec3(field(p + e.xy) - h, field(p + e.yx) - h, 0.04));
    vec3 l = normalize(vec3(0.4, 0.6, 0.7));
    float specular = pow(max(dot(reflect(-l, n), vec3(0.0, 0.0, 1.0)), 0.0), 20.0 + gamma * 60.0);
    vec3 base = 0.5 + 0.5 * cos(h * 1.2 + time * 0.2 + vec3(0.0, 1.0 + gamma, 2.0 + beta * 2.0));
    vec3 col = base * (0.3 + 0.7 * max(dot(n, l), 0.0)) + specular;
    fragColor = vec4(col, 1.0);
}
