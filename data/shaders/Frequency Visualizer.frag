#version 330 core
// Frequency Visualizer: spectrum bars rising from a horizon, stacked in glowing segments, over
// their reflection. The pass draws the left half and its mirror image, so the bars spread from
// the centre line outwards.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float audio[256];
uniform float amount;
uniform float verticalStart;
uniform float verticalBarCount;
uniform float horizontalSpacing;
uniform float verticalSpacing;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    // x runs from the centre (0) to the edge (1) on both halves.
    float x = 1.0 - texCoordVarying.x * 2.0;
    float y = texCoordVarying.y;
    float bars = max(verticalBarCount * 0.25, 1.0);
    float id = floor(x * bars);
    float f = fract(x * bars);
    int bin = int(clamp(pow(id / bars, 2.0) * 200.0, 0.0, 255.0));  // more bars for the low bins
    float level = clamp(audio[bin] * amount, 0.0, 1.0);
    float idle = 0.06 + 0.04 * sin(time * 2.0 + id * 0.7);  // a small flame when silent
    float height = max(level, idle) * (1.0 - verticalStart);
    float horizon = 1.0 - verticalStart;
    float up = horizon - y;  // height above the horizon, reflection below
    float gap = step(0.5 * horizontalSpacing * 0.3, f) * step(f, 1.0 - 0.5 * horizontalSpacing * 0.3);
    float seg = step(verticalSpacing * 0.5, fract(abs(up) * 60.0));
    vec3 tint = mix(vec3(0.1, 0.9, 1.0), vec3(1.0, 0.2, 0.7), abs(up) / max(height, 1e-3));
    vec3 col = vec3(0.01, 0.0, 0.03);
    if (up >= 0.0) col += tint * gap * mix(1.0, seg, 0.6) * step(up, height);
    else col += tint * gap * 0.25 * step(-up, height * 0.6) * (1.0 + up / max(height * 0.6, 1e-3));
    col += vec3(0.5, 0.2, 1.0) * exp(-abs(up) * 80.0) * 0.6;
    fragColor = vec4(col, 1.0);
}
