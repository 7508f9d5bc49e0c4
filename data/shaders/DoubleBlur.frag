#version 330 core
// Blur: one axis of a separable Gaussian blur; direction 0 blurs across, 1 down. The spread
// (sigma) is amount / 2 pixels, over 33 taps stretched to reach three sigma; the second pass
// scales the result by brightness.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float amount;
uniform float brightness;
uniform int direction;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 texel = 1.0 / max(dimensions, vec2(1.0));
    vec2 axis = direction == 0 ? vec2(texel.x, 0.0) : vec2(0.0, texel.y);
    float sigma = max(amount * 0.5, 0.01);
    float spacing = max(sigma * 3.0 / 16.0, 1.0);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -16; i <= 16; ++i) {
        float x = float(i) * spacing;
        float w = exp(-0.5 * x * x / (sigma * sigma));
        vec2 at = clamp(texCoordVarying + axis * x, 0.5 * texel, 1.0 - 0.5 * texel);
        sum += texture(tex, at) * w;
        total += w;
    }
    vec4 blurred = sum / total;
    if (direction == 1) blurred.rgb *= brightness;
    fragColor = clamp(blurred, 0.0, 1.0);
}
