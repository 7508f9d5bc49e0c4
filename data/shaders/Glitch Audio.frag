#version 330 core
// Glitch Audio: red, green and blue are each read from a place moved by a noise field of its
// own (noiseScale cells across, the field offset by noiseXOffset, noiseYOffset and, per channel,
// noiseOffsetR, G, B, drifting with time). The move is displacementScale x (1 + a) to the power
// displacementExponent, where a is how far the audio spectrum band of the pixel's row stands above
// audioThreshold: silence only ripples the picture, loud passages tear it apart.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float noiseScale;
uniform float noiseXOffset;
uniform float noiseYOffset;
uniform float audioThreshold;
uniform float displacementExponent;
uniform float displacementScale;
uniform float noiseOffsetR;
uniform float noiseOffsetG;
uniform float noiseOffsetB;
uniform float audio[256];

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 hash2(vec2 p)
{
    vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.xx + q.yz) * q.zy);
}

// Two value-noise fields at once, each in 0..1.
vec2 noise2(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash2(i), hash2(i + vec2(1, 0)), u.x), mix(hash2(i + vec2(0, 1)), hash2(i + vec2(1, 1)), u.x), u.y);
}

vec2 displacement(vec2 uv, float offset, float strength)
{
    vec2 p = uv * noiseScale + vec2(noiseXOffset, noiseYOffset) + offset + vec2(time * 0.3, -time * 0.2);
    return (noise2(p) - 0.5) * strength;
}

void main()
{
    vec2 uv = texCoordVarying;
    // Rows are split into bands of the lower half of the spectrum, where most music lives.
    int band = int(clamp(uv.y, 0.0, 0.999) * 128.0);
    float a = max(audio[band] - audioThreshold, 0.0) / max(1.0 - audioThreshold, 1e-3);
    float strength = displacementScale * min(pow(1.0 + a, displacementExponent), 60.0);
    vec4 r = texture(tex, clamp(uv + displacement(uv, noiseOffsetR, strength), 0.0, 1.0));
    vec4 g = texture(tex, clamp(uv + displacement(uv, noiseOffsetG, strength), 0.0, 1.0));
    vec4 b = texture(tex, clamp(uv + displacement(uv, noiseOffsetB, strength), 0.0, 1.0));
    fragColor = vec4(r.r, g.g, b.b, max(r.a, max(g.a, b.a)));
}
