#version 330 core
// Concentric rings of the colour rippling outward from the centre.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float ringSize;
uniform int ringCount;
uniform vec3 color;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

void main()
{
    vec2 uv = centred();
    float r = length(uv);
    float n = float(ringCount);
    float x = r * n * 1.2 - time * 0.6;
    float ring = smoothstep(ringSize * 0.05, 0.0, abs(fract(x) - 0.5) - 0.1);
    float wobble = 0.5 + 0.5 * sin(floor(x) * 1.7 + time);
    vec3 col = color * ring * (0.4 + 0.6 * wobble) * smoothstep(1.0, 0.1, r);
    col += color * 0.05 / (r + 0.1);
    fragColor = vec4(col, 1.0);
}
