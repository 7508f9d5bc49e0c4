#version 330 core
// Interfering sine fields in liquid colour; "alpha" is the picture's opacity.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float alpha;
uniform float gamma;
uniform float delta;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

void main()
{
    vec2 uv = centred() * 4.0;
    float t = time * 0.6;
    float v = sin(uv.x * gamma + t) + sin((uv.y * gamma + t) * 0.7);
    v += sin((uv.x + uv.y) * 0.8 * delta + t * 1.3);
    vec2 c = uv + vec2(sin(t * 0.5) * 2.0, cos(t * 0.4) * 2.0);
    v += sin(length(c) * delta * 1.5 + t);
    vec3 col = 0.5 + 0.5 * cos(3.14159 * v * 0.5 + vec3(0.0, 2.1, 4.2));
    fragColor = vec4(col, alpha);
}
