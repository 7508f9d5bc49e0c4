#version 330 core
// Retro Blur: a soft blur from two rings of six taps around each pixel, the kind of smear an old
// video mixer gave; each tap's bilinear read averages four texels. The outer ring reaches
// 1 + 50 x radius pixels, the inner one half as far, turned by half a step.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float radius;

in vec2 texCoordVarying;
out vec4 fragColor;

const vec2 ring[6] = vec2[6](vec2(1.0, 0.0), vec2(0.5, 0.866), vec2(-0.5, 0.866), vec2(-1.0, 0.0),
                             vec2(-0.5, -0.866), vec2(0.5, -0.866));

void main()
{
    vec2 texel = 1.0 / max(dimensions, vec2(1.0));
    vec2 reach = (1.0 + 50.0 * max(radius, 0.0)) * texel;
    vec2 lo = 0.5 * texel;
    vec2 hi = 1.0 - 0.5 * texel;
    vec4 sum = texture(tex, texCoordVarying) * 2.0;
    for (int i = 0; i < 6; ++i) {
        sum += texture(tex, clamp(texCoordVarying + ring[i] * reach, lo, hi)) * 0.8;
        sum += texture(tex, clamp(texCoordVarying + ring[i].yx * vec2(0.5, -0.5) * reach, lo, hi)) * 1.2;
    }
    fragColor = sum / 14.0;
}
