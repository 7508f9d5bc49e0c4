#version 330 core
// Layers of thin waving lines in shifting oil-film colours: each layer a wave of its own frequency,
// shape, warp and hue, glowing where the layers cross.
uniform sampler2D tex;
uniform float time;  // its own clock
uniform vec2 dimensions;
uniform float angle;
uniform float layerCount;
uniform float frequency;
uniform float amplitude;
uniform float amplitudeWobble;
uniform float thickness;
uniform float hueShift;
uniform float colorSpread;
uniform float layerHueOffset;
uniform float colorCycleSpeed;
uniform float brightness;
uniform float waveShape;
uniform float harmonics;
uniform float warpAmount;
uniform float warpFreq;
uniform float skew;
uniform float turbulence;
uniform float detune;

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

mat2 rot(float a)
{
    float c = cos(a), s = sin(a);
    return mat2(c, -s, s, c);
}

// A sine from a folded parabola with one refinement (within 0.001 of sin, far below a line's
// width): every layer of every pixel evaluates two or three.
float fastSin(float x)
{
    float u = fract(x * 0.15915494 + 0.5) * 2.0 - 1.0;  // x in turns, folded to [-1, 1) around 0
    float y = 4.0 * u * (1.0 - abs(u));
    return 0.225 * (y * abs(y) - y) + y;
}

float wave(float x, float m)
{
    float s = fastSin(x);
    // The triangle through the sine's peaks, (2 / pi) asin(sin x), folded from the phase.
    float tri = 4.0 * abs(fract(x / 6.28318 - 0.25) - 0.5) - 1.0;
    float sq = clamp(s * 4.0, -1.0, 1.0);
    float saw = fract(x / 6.28318) * 2.0 - 1.0;
    return mix(mix(mix(s, tri, clamp(m, 0.0, 1.0)), sq, clamp(m - 1.0, 0.0, 1.0)), saw, clamp(m - 2.0, 0.0, 1.0));
}

void main()
{
    vec2 uv = rot(angle) * centred();
    int layers = int(layerCount);
    vec3 col = vec3(0.0);
    for (int i = 0; i < 40; i++) {
        if (i >= layers) break;
        float fi = float(i);
        float k = fi / max(layerCount - 1.0, 1.0);
        float f = frequency * (1.0 + detune * (hash12(vec2(fi, 3.1)) - 0.5) * 0.6);
        float x = uv.x * f + time * (1.0 + 0.25 * k) + fi * 0.7;
        x += warpAmount * fastSin(uv.x * warpFreq + time * 0.7 + fi);
        float w = wave(x, waveShape) + harmonics * wave(x * 3.0 + fi, waveShape) * 0.33;
        float amp = amplitude * (1.0 + amplitudeWobble * fastSin(time * 0.8 + fi * 1.3));
        float y = (k - 0.5) * 0.7 + amp * 0.3 * w + skew * uv.x * 0.5;
        y += turbulence * 0.15 * (noise(vec2(uv.x * 3.0 + time, fi * 7.0)) - 0.5);
        float d = abs(uv.y - y);
        float glow = exp(-d / thickness) + 0.2 * thickness / (d + 0.01);
        float hue = hueShift + k * layerHueOffset * 0.25 + uv.x * colorSpread * 0.2 + time * colorCycleSpeed * 0.1;
        col += hsv2rgb(vec3(hue, 0.7, 1.0)) * glow;
    }
    fragColor = vec4(1.0 - exp(-col * brightness * 0.8), 1.0);
}
