#version 330 core
// AudioOscillator: the waveform as a thick glowing line on a dark scope face, with an outline in
// a second colour and a faint graticule.
//   baseColor, outlineColor  the line and its rim
//   outlineThickness         rim width in pixels
//   audio                    the waveform (-1 to 1)
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform vec3 baseColor;
uniform vec3 outlineColor;
uniform float outlineThickness;
uniform float audio[256];

in vec2 texCoordVarying;
out vec4 fragColor;

float sampleAt(float x)
{
    float i = clamp(x, 0.0, 1.0) * 255.0;
    int k = int(min(i, 254.0));
    return mix(audio[k], audio[k + 1], i - float(k));
}

void main()
{
    vec2 uv = texCoordVarying;
    vec2 px = uv * dimensions;
    // Distance to the line, sampled at neighbouring x to stay thick on steep slopes.
    float best = 1e9;
    for (int j = -6; j <= 6; ++j) {
        float x = (px.x + float(j) * 2.0) / dimensions.x;
        float y = (0.5 - sampleAt(x) * 0.4) * dimensions.y;
        best = min(best, length(vec2(float(j) * 2.0, px.y - y)));
    }
    float core = 3.0;
    float line = smoothstep(core + 1.0, core - 1.0, best);
    float rim = smoothstep(core + outlineThickness + 1.0, core + outlineThickness - 1.0, best) - line;
    float glow = exp(-best / (10.0 + outlineThickness * 3.0)) * 0.35;
    vec2 grid = abs(fract(uv * vec2(10.0, 8.0)) - 0.5);
    float graticule = exp(-min(grid.x, grid.y) * 90.0) * 0.08;
    vec3 col = vec3(0.01, 0.02, 0.03) + vec3(0.2, 0.5, 0.45) * graticule;
    col += outlineColor * glow;
    col = mix(col, outlineColor, clamp(rim, 0.0, 1.0));
    col = mix(col, baseColor, line);
    fragColor = vec4(col, 1.0);
}
