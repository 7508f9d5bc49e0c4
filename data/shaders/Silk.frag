#version 330 core
// A sheet of silk folding in soft light, its sheen sliding across the folds.
uniform sampler2D tex;
uniform float time;  // its own clock
uniform vec2 dimensions;
uniform float scale;
uniform float flow;
uniform float hueShift;
uniform float sheen;
uniform float brightness;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

vec3 hsv2rgb(vec3 c)
{
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

float folds(vec2 p)
{
    float t = time * flow * 20.0;
    p += 0.3 * vec2(sin(p.y * 1.3 + t), cos(p.x * 1.1 - t * 0.8));
    return sin(p.x * 1.5 + sin(p.y * 0.8 + t * 0.6) * 2.0) * 0.6 + sin(p.y * 2.2 + p.x * 0.5 - t) * 0.4;
}

void main()
{
    vec2 p = centred() * scale * 2.0;
    float h = folds(p);
    vec2 e = vec2(0.02, 0.0);
    vec3 n = normalize(vec3(folds(p + e.xy) - h, folds(p + e.yx) - h, 0.03));
    vec3 l = normalize(vec3(-0.4, 0.5, 0.8));
    float diffuse = 0.15 + 0.85 * pow(max(dot(n, l), 0.0), 2.0);
    float glint = pow(max(dot(reflect(-l, n), vec3(0.0, 0.0, 1.0)), 0.0), 12.0);
    vec3 cloth = hsv2rgb(vec3(hueShift + 0.9 + h * 0.05, 0.75, 0.7));
    vec3 col = cloth * diffuse + glint * (sheen * 2.0 + 0.05) * vec3(1.0, 0.95, 0.9);
    fragColor = vec4(col * brightness * 0.7, 1.0);
}
