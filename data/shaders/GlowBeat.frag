#version 330 core
// Rings of light that leave the centre on every beat of a steady 120 per minute, with a core
// that flashes on the beat.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

// A cosine palette: t in turns.
vec3 palette(float t, vec3 d)
{
    return 0.5 + 0.5 * cos(6.28318 * (t + d));
}

void main()
{
    vec2 uv = centred();
    float r = length(uv);
    float a = atan(uv.y, uv.x);
    float beat = fract(time * 2.0);
    vec3 col = vec3(0.0);
    for (int i = 0; i < 4; i++) {
        float fi = float(i);
        float age = fract(time * 0.5 + fi * 0.25);
        float radius = age * 1.3 + 0.04 * sin(a * 6.0 + time + fi);
        float glow = 0.006 / (abs(r - radius) + 0.004) * (1.0 - age);
        col += glow * palette(fi * 0.25 + time * 0.05, vec3(0.0, 0.1, 0.2));
    }
    col += exp(-beat * 6.0) * 0.06 / (r + 0.03) * vec3(1.0, 0.45, 0.75);
    col += 0.015 / (r + 0.05) * vec3(0.4, 0.3, 1.0);
    fragColor = vec4(1.0 - exp(-col), 1.0);
}
