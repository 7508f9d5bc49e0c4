#version 330 core
// Waveform: a stack of glowing waveform lines that ripple across the screen, each a little later in
// the wave and a little further round the colour circle, over a dim glow of the spectrum.
//   thickness, lineCount (1 to 15), amplitude, colorShift (0 to 2 pi), glowIntensity
//   time  "Speed" times the global time; audio: the spectrum; waveform: the samples
uniform sampler2D tex;
uniform float time;
uniform float thickness;
uniform int lineCount;
uniform float amplitude;
uniform float colorShift;
uniform float glowIntensity;
uniform float audio[256];
uniform float waveform[256];

in vec2 texCoordVarying;
out vec4 fragColor;

float waveAt(float x)
{
    float i = clamp(x, 0.0, 1.0) * 254.0;
    int k = int(i);
    return mix(waveform[k], waveform[k + 1], fract(i));
}

vec3 hueAt(float h) { return clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0) * 0.8 + 0.2; }

void main()
{
    vec2 uv = texCoordVarying;
    int n = clamp(lineCount, 1, 15);
    vec3 col = vec3(0.0);
    float spectrumGlow = audio[int(uv.x * 128.0)];
    col += vec3(0.05, 0.03, 0.1) * spectrumGlow * (1.0 - uv.y) * 2.0;
    for (int i = 0; i < 15; ++i) {
        if (i >= n) break;
        float fi = float(i) / float(max(n - 1, 1));
        float offset = (fi - 0.5) * 0.5;
        float x = abs(fract((uv.x + float(i) * 0.037 + time * 0.02 * float(i)) * 0.5) * 2.0 - 1.0);  // mirrored: no seam
        float y = 0.5 + offset + waveAt(x) * 0.3 * amplitude * (1.0 - abs(fi - 0.5)) + sin(uv.x * 6.0 + time + fi * 4.0) * 0.02;
        float d = abs(uv.y - y) * 400.0;
        float core = smoothstep(thickness + 0.8, thickness - 0.8, d);
        float glow = exp(-d / (6.0 * glowIntensity + 1.0)) * glowIntensity * 0.5;
        vec3 c = hueAt((colorShift + fi * 3.0) / 6.2831853);
        col += c * (core + glow);
    }
    fragColor = vec4(1.0 - exp(-col * 1.4), 1.0);
}
