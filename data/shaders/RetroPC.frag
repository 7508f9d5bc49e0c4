#version 330 core
// RetroPC: an old home computer's screen. Blocks of pixelSize pixels, gamma-corrected, turned by
// hueShift and scaled in saturation, then snapped with a 4 x 4 ordered dither (ditherAmount) to
// the nearest colour of palette: 0 ZX Spectrum, 1 CGA 0 (cyan/magenta), 2 CGA 1 (green/red),
// 3 Game Boy, 4 Commodore 64, 5 mono green, 6 mono amber, 7 mono white.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float gamma;
uniform float pixelSize;
uniform float ditherAmount;
uniform int palette;
uniform float hueShift;
uniform float saturation;

in vec2 texCoordVarying;
out vec4 fragColor;

const vec3 zx[15] = vec3[15](vec3(0.0), vec3(0.0, 0.0, 0.84), vec3(0.84, 0.0, 0.0), vec3(0.84, 0.0, 0.84),
                             vec3(0.0, 0.84, 0.0), vec3(0.0, 0.84, 0.84), vec3(0.84, 0.84, 0.0), vec3(0.84),
                             vec3(0.0, 0.0, 1.0), vec3(1.0, 0.0, 0.0), vec3(1.0, 0.0, 1.0), vec3(0.0, 1.0, 0.0),
                             vec3(0.0, 1.0, 1.0), vec3(1.0, 1.0, 0.0), vec3(1.0));
const vec3 cga0[4] = vec3[4](vec3(0.0), vec3(0.33, 1.0, 1.0), vec3(1.0, 0.33, 1.0), vec3(1.0));
const vec3 cga1[4] = vec3[4](vec3(0.0), vec3(0.33, 1.0, 0.33), vec3(1.0, 0.33, 0.33), vec3(1.0, 1.0, 0.33));
const vec3 gameBoy[4] = vec3[4](vec3(0.06, 0.22, 0.06), vec3(0.19, 0.38, 0.19), vec3(0.55, 0.67, 0.06),
                                vec3(0.61, 0.74, 0.06));
const vec3 c64[16] = vec3[16](vec3(0.0), vec3(1.0), vec3(0.53, 0.0, 0.0), vec3(0.67, 1.0, 0.93),
                              vec3(0.8, 0.27, 0.8), vec3(0.0, 0.8, 0.33), vec3(0.0, 0.0, 0.67), vec3(0.93, 0.93, 0.47),
                              vec3(0.87, 0.53, 0.33), vec3(0.4, 0.27, 0.0), vec3(1.0, 0.47, 0.47), vec3(0.2),
                              vec3(0.47), vec3(0.67, 1.0, 0.4), vec3(0.0, 0.53, 1.0), vec3(0.73));

float bayer4(vec2 p)
{
    const float m[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
    ivec2 i = ivec2(mod(p, 4.0));
    return (m[i.y * 4 + i.x] + 0.5) / 16.0;
}

vec3 turnHue(vec3 c, float turns)
{
    const vec3 k = vec3(0.57735);
    float a = turns * 6.2831853;
    return c * cos(a) + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - cos(a));
}

vec3 nearest(vec3 c)
{
    vec3 best = vec3(0.0);
    float bestDistance = 1e9;
    if (palette == 0) {
        for (int i = 0; i < 15; ++i) { float d = distance(c, zx[i]); if (d < bestDistance) { bestDistance = d; best = zx[i]; } }
    } else if (palette == 1) {
        for (int i = 0; i < 4; ++i) { float d = distance(c, cga0[i]); if (d < bestDistance) { bestDistance = d; best = cga0[i]; } }
    } else if (palette == 2) {
        for (int i = 0; i < 4; ++i) { float d = distance(c, cga1[i]); if (d < bestDistance) { bestDistance = d; best = cga1[i]; } }
    } else if (palette == 4) {
        for (int i = 0; i < 16; ++i) { float d = distance(c, c64[i]); if (d < bestDistance) { bestDistance = d; best = c64[i]; } }
    } else {
        // The four-shade screens pick by brightness alone.
        float luma = clamp(dot(c, vec3(0.299, 0.587, 0.114)), 0.0, 1.0);
        int index = int(min(floor(luma * 4.0), 3.0));
        float level = (float(index) + 1.0) / 4.0;
        if (palette == 3) best = gameBoy[index];
        else if (palette == 5) best = vec3(0.2, 1.0, 0.3) * level;
        else if (palette == 6) best = vec3(1.0, 0.69, 0.0) * level;
        else best = vec3(level);
        if (index == 0 && palette != 3) best = vec3(0.0);
    }
    return best;
}

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    float block = max(pixelSize, 1.0);
    vec2 cell = floor(texCoordVarying * dims / block);
    vec4 source = texture(tex, min((cell + 0.5) * block, dims - 0.5) / dims);
    vec3 c = pow(max(source.rgb, 0.0), vec3(1.0 / max(gamma, 0.01)));
    c = clamp(turnHue(c, hueShift), 0.0, 1.0);
    float luma = dot(c, vec3(0.299, 0.587, 0.114));
    c = clamp(mix(vec3(luma), c, saturation), 0.0, 1.0);
    c += (bayer4(cell) - 0.5) * ditherAmount * 0.3;
    fragColor = vec4(nearest(c), source.a);
}
