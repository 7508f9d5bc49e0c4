#version 330 core
// Retro Blur: a soft blur from three rings of taps around each pixel, the kind of smear an old
// video mixer gave. The outer ring reaches 1 + 50 x radius pixels.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float radius;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 size = max(dimensions, vec2(1.0));
    vec2 texel = 1.0 / size;
    float reach = 1.0 + 50.0 * max(radius, 0.0);
    vec4 sum = texture(tex, texCoordVarying) * 2.0;
    float total = 2.0;
    for (int ring = 1; ring <= 3; ++ring) {
        float r = reach * float(ring) / 3.0;
        float weight = 1.0 - float(ring) * 0.2;
        for (int i = 0; i < 8; ++i) {
            // Each ring is turned by half a step against the previous one to fill the gaps.
            float angle = (float(i) + 0.5 * float(ring)) * 0.785398;
            vec2 uv = texCoordVarying + vec2(cos(angle), sin(angle)) * r * texel;
            sum += texture(tex, clamp(uv, 0.5 * texel, 1.0 - 0.5 * texel)) * weight;
            total += weight;
        }
    }
    fragColor = sum / total;
}
