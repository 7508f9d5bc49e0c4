#version 330 core
// Frames of eight-pointed stars flying towards the viewer, each its own colour.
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

mat2 rot(float a)
{
    float c = cos(a), s = sin(a);
    return mat2(c, -s, s, c);
}

float box(vec2 p, float s)
{
    vec2 d = abs(p) - vec2(s);
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0);
}

void main()
{
    vec2 uv = centred();
    vec3 col = vec3(0.0);
    for (int i = 0; i < 8; i++) {
        float fi = float(i);
        float z = fract(time * 0.15 + fi / 8.0);
        vec2 p = rot(time * 0.2 + fi * 0.4) * uv * (1.0 - z) * 3.0;
        float d = min(box(p, 0.5), box(rot(0.785398) * p, 0.5));
        float fadeIn = smoothstep(0.0, 0.2, z) * smoothstep(1.0, 0.7, z);
        col += palette(fi / 8.0 + time * 0.05, vec3(0.0, 0.33, 0.67)) * 0.012 / (abs(d) + 0.008) * fadeIn;
    }
    fragColor = vec4(1.0 - exp(-col), 1.0);
}
