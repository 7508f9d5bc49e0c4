#version 330 core
// Rings of colour rippling and falling inward into a dark centre.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float colorWarp;
uniform float waveFrequency;
uniform float waveAmplitude;
uniform float ringDensity;
uniform float ringOffset;
uniform float colorSpeed;
uniform float colorPhase;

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
    float rr = r * (1.0 + 0.04 * waveAmplitude * sin(a * 5.0 + time * waveFrequency * 8.0));
    float rings = log(rr + 1e-3) * ringDensity * 1.5 + time * 0.4 + ringOffset;
    float band = 0.5 + 0.5 * sin(rings * 6.28318);
    band = smoothstep(0.2, 0.8, band);
    vec3 col = palette(rings * 0.25 * colorWarp + time * colorSpeed * 0.05 + colorPhase, vec3(0.0, 0.33, 0.67));
    col *= 0.35 + 0.65 * band;
    col *= smoothstep(0.0, 0.35, r);
    fragColor = vec4(col, 1.0);
}
