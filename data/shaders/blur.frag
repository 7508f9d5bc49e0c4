#version 330 core
// Retro Blur: a soft blur from eight taps around each pixel, the kind of smear an old video mixer
// gave; each tap's bilinear read averages four texels. Four diagonal taps reach 1 + 50 x radius
// pixels, four straight ones half as far.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float radius;

in vec2 texCoordVarying;
out vec4 fragColor;

const vec2 taps[8] = vec2[8](vec2(0.7071, 0.7071), vec2(-0.7071, 0.7071), vec2(-0.7071, -0.7071), vec2(0.7071, -0.7071),
                             vec2(0.5, 0.0), vec2(0.0, 0.5), vec2(-0.5, 0.0), vec2(0.0, -0.5));

void main()
{
    vec2 texel = 1.0 / max(dimensions, vec2(1.0));
    vec2 reach = (1.0 + 50.0 * max(radius, 0.0)) * texel;
    vec2 lo = 0.5 * texel;
    vec2 hi = 1.0 - 0.5 * texel;
    vec4 sum = texture(tex, texCoordVarying) * 2.0;
    for (int i = 0; i < 8; ++i) sum += texture(tex, clamp(texCoordVarying + taps[i] * reach, lo, hi)) * (i < 4 ? 0.8 : 1.2);
    fragColor = sum / 10.0;
}
