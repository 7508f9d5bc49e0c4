#version 330 core
// Color Pass: keeps the pixels whose hue lies from hue1 to hue2 (wrapping past red when hue1 is
// the larger); greys have no hue and never pass. invert swaps kept and missed. Missed pixels
// become transparent, or grey at their brightness while drawMiss is 1.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float hue1;
uniform float hue2;
uniform int invert;
uniform int drawMiss;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 rgbToHsv(vec3 c)
{
    float maxC = max(c.r, max(c.g, c.b));
    float delta = maxC - min(c.r, min(c.g, c.b));
    float h = 0.0;
    if (delta > 1e-5) {
        if (maxC == c.r) h = mod((c.g - c.b) / delta, 6.0);
        else if (maxC == c.g) h = (c.b - c.r) / delta + 2.0;
        else h = (c.r - c.g) / delta + 4.0;
        h /= 6.0;
    }
    return vec3(h, maxC > 1e-5 ? delta / maxC : 0.0, maxC);
}

void main()
{
    vec4 source = texture(tex, texCoordVarying);
    vec3 hsv = rgbToHsv(source.rgb);
    bool inBand = hue1 <= hue2 ? (hsv.x >= hue1 - 1e-3 && hsv.x <= hue2 + 1e-3)
                               : (hsv.x >= hue1 - 1e-3 || hsv.x <= hue2 + 1e-3);
    bool pass = inBand && hsv.y > 0.15 && hsv.z > 0.05;
    if (invert == 1) pass = !pass;
    if (pass) fragColor = source;
    else if (drawMiss == 1) fragColor = vec4(vec3(dot(source.rgb, vec3(0.299, 0.587, 0.114))), source.a);
    else fragColor = vec4(0.0);
}
