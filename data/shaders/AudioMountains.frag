#version 330 core
// Mountains: a landscape of spectrum ridges under a synthwave sun; the nearest ridge is this
// frame's spectrum, the ones behind it are smoothed copies that sway as they recede.
uniform float audio[256];

in vec2 texCoordVarying;
out vec4 fragColor;

float spectrumAt(float x)
{
    float f = clamp(abs(x - 0.5) * 2.0, 0.0, 1.0);  // mirrored: lows in the middle
    float i = f * f * sqrt(f) * 150.0;
    int k = int(i);
    return mix(audio[k], audio[k + 1], fract(i));
}

void main()
{
    vec2 uv = texCoordVarying;
    uv.y = 1.0 - uv.y;
    // Sky with a banded sun.
    vec3 col = mix(vec3(0.35, 0.05, 0.35), vec3(0.02, 0.0, 0.08), smoothstep(0.3, 1.0, uv.y));
    vec2 sunPos = vec2(0.5, 0.55);
    float sun = length((uv - sunPos) * vec2(1.6, 1.0));
    float stripes = step(0.5, fract(uv.y * 40.0)) + step(0.62, uv.y);
    col = mix(col, mix(vec3(1.0, 0.2, 0.5), vec3(1.0, 0.85, 0.3), smoothstep(0.5, 0.8, uv.y)),
              step(sun, 0.22) * min(stripes, 1.0));
    col += vec3(1.0, 0.3, 0.6) * exp(-sun * 6.0) * 0.3;
    // Eight ridges, back to front.
    for (int r = 7; r >= 0; --r) {
        float depth = float(r) / 7.0;
        float base = 0.08 + depth * 0.42;
        float sway = sin(uv.x * 9.0 + depth * 20.0) * 0.01 * depth;
        float h = base + spectrumAt(uv.x + sway) * (0.4 - depth * 0.25) + 0.015 * sin(uv.x * 30.0 + depth * 5.0);
        if (uv.y < h) {
            float shade = 1.0 - depth * 0.75;
            col = mix(vec3(0.03, 0.0, 0.08), vec3(0.07, 0.02, 0.16), shade);
            col += vec3(0.2, 0.9, 1.0) * exp(-(h - uv.y) * 400.0) * shade;
            col += vec3(1.0, 0.3, 0.8) * exp(-(h - uv.y) * 40.0) * 0.12 * shade;
        }
    }
    fragColor = vec4(col, 1.0);
}
