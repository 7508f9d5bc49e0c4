#version 330 core
// Bumper: mirrored spectrum bars bouncing up and down from a centre line, coloured from the
// minimum colour at rest to the maximum colour at full level, with soft reflections.
//   minColor, maxColor  colours at the lowest and highest levels
//   boost               gain on the spectrum
uniform sampler2D tex;
uniform float audio[256];
uniform vec3 minColor;
uniform vec3 maxColor;
uniform float boost;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 uv = texCoordVarying;
    const float bars = 48.0;
    float id = floor(uv.x * bars);
    float fx = fract(uv.x * bars);
    // Logarithmic bin spacing: more bars for the lows.
    int bin = int(pow(id / bars, 2.0) * 200.0);
    float level = clamp((audio[bin] + audio[bin + 1]) * 0.5 * boost, 0.0, 1.0);
    float y = abs(uv.y - 0.5) * 2.0;
    float h = 0.04 + level * 0.92;
    float bar = step(y, h) * smoothstep(0.08, 0.16, fx) * smoothstep(0.92, 0.84, fx);
    vec3 c = mix(minColor, maxColor, y / max(h, 0.001));
    float glow = exp(-max(y - h, 0.0) * 18.0) * smoothstep(0.0, 0.5, 1.0 - abs(fx - 0.5) * 2.0) * 0.35;
    vec3 col = c * bar + mix(minColor, maxColor, level) * glow * (1.0 - bar);
    col += vec3(0.03, 0.02, 0.05) * (1.0 - y);
    fragColor = vec4(col, 1.0);
}
