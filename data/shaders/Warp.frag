#version 330 core
// Domain-warped noise flowing in a direction, mapped through one of four colour maps (default,
// rainbow, grey, fire).
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float amount;
uniform float noiseScale;
uniform float warpSpeed;
uniform float colorOffset;
uniform float complexity;
uniform vec2 direction;
uniform int colormapType;
uniform float edgeSoftness;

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

float noise(vec2 p)
{
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash12(i), hash12(i + vec2(1, 0)), u.x), mix(hash12(i + vec2(0, 1)), hash12(i + vec2(1, 1)), u.x), u.y);
}

vec3 hsv2rgb(vec3 c)
{
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

float warpNoise(vec2 p)
{
    float v = 0.0, a = 0.5;
    int octaves = int(complexity);
    for (int i = 0; i < 6; i++) {
        if (i >= octaves) break;
        v += a * noise(p);
        p = p * 2.02 + vec2(3.1, 1.7);
        a *= 0.5;
    }
    return v;
}

void main()
{
    vec2 p = centred() * noiseScale * 3.0 - direction * time * 0.5;
    float t = time * warpSpeed * 0.2;
    vec2 q = vec2(warpNoise(p + t), warpNoise(p + vec2(5.2, 1.3) - t));
    float v = warpNoise(p + amount * 2.5 * q);
    v = clamp(0.5 + (v - 0.5) * 2.0 / edgeSoftness + colorOffset, 0.0, 1.0);
    vec3 col = 0.5 + 0.5 * cos(6.28318 * (v + vec3(0.0, 0.15, 0.35) + q.x * 0.3));
    if (colormapType == 1) col = hsv2rgb(vec3(v + q.y * 0.2, 0.8, 1.0));
    else if (colormapType == 2) col = vec3(v);
    else if (colormapType == 3) col = clamp(vec3(v * 3.0, v * 3.0 - 1.0, v * 3.0 - 2.0), 0.0, 1.0);
    fragColor = vec4(col, 1.0);
}
