#version 330 core
// Blur: one axis of a separable Gaussian blur; direction 0 blurs across, 1 down. The spread
// (sigma) is amount / 2 pixels, sampled out to three sigma by 4 to 48 taps a side, no more than
// two pixels apart (each bilinear read averages two texels), so even the widest spread is one
// smooth blur rather than copies of the picture. The second pass scales the result by brightness.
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
    int taps = int(clamp(ceil(1.5 * sigma), 4.0, 48.0));
    float spacing = max(3.0 * sigma / float(taps), 0.5);
    vec2 lo = 0.5 * texel;
    vec2 hi = 1.0 - 0.5 * texel;
    vec4 sum = texture(tex, texCoordVarying);
    float total = 1.0;
    for (int i = 1; i <= taps; ++i) {
        float x = float(i) * spacing;
        float w = exp(-0.5 * x * x / (sigma * sigma));
        sum += (texture(tex, clamp(texCoordVarying + axis * x, lo, hi)) +
                texture(tex, clamp(texCoordVarying - axis * x, lo, hi))) * w;
        total += 2.0 * w;
    }
    vec4 blurred = sum / total;
    if (direction == 1) blurred.rgb *= brightness;
    fragColor = clamp(blurred, 0.0, 1.0);
}
