#version 330 core
// Tilted rings of glowing particles orbiting a faint core among the stars.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float particleSize;
uniform float ringCount;
uniform float colorVariation;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

float hash12(vec2 p)
{
    vec3 q = fract(p.xyx * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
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

void main()
{
    vec2 uv = centred();
    vec2 p = rot(0.3) * uv;
    p.y *= 2.6;
    float r = length(p);
    float a = atan(p.y, p.x);
    vec3 col = vec3(pow(hash12(floor(gl_FragCoord.xy * 0.5)), 80.0));
    int rings = int(ringCount);
    for (int i = 0; i < 10; i++) {
        if (i >= rings) break;
        float fi = float(i);
        float radius = 0.2 + fi * 0.09;
        float count = floor(12.0 + fi * 6.0);
        float spin = a + time * (0.6 / (1.0 + fi * 0.5));
        float slot = floor(spin / 6.28318 * count + 0.5);
        float pa = slot / count * 6.28318 - time * (0.6 / (1.0 + fi * 0.5));
        vec2 q = vec2(cos(pa), sin(pa)) * radius;
        q.y /= 2.6;
        vec2 d = (rot(0.3) * uv - q);
        float glow = particleSize * particleSize / (dot(d, d) + particleSize * particleSize * 0.1) * 0.15;
        vec3 hue = mix(vec3(0.6, 0.8, 1.0), palette(fi * 0.13 + hash12(vec2(slot, fi)) * 0.3, vec3(0.0, 0.33, 0.67)), colorVariation);
        col += hue * glow;
    }
    col += vec3(0.5, 0.4, 0.9) * 0.01 / (length(uv) + 0.02);
    fragColor = vec4(1.0 - exp(-col), 1.0);
}
