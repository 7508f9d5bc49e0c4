#version 330 core
// Triple: up to three copies of the frame, each at scale about its own centre: the left one moved
// left by xShift (and up by yShift), the right one moved the other way, the centre one in place.
// Where copies overlap, the later one (left, then centre, then right) is blended over the earlier
// by blendMode, one of the 14 blend modes ("Mix" .. "Linear Burn").
uniform sampler2D tex;
uniform float scale;
uniform float xShift;
uniform float yShift;
uniform int drawLeft;
uniform int drawCenter;
uniform int drawRight;
uniform int blendMode;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 blend(vec3 a, vec3 b)
{
    if (blendMode == 0) return mix(a, b, 0.5);
    if (blendMode == 1) return a * b;
    if (blendMode == 2) return 1.0 - (1.0 - a) * (1.0 - b);
    if (blendMode == 3) return min(a, b);
    if (blendMode == 4) return max(a, b);
    if (blendMode == 5) return abs(a - b);
    if (blendMode == 6) return a + b - 2.0 * a * b;
    if (blendMode == 7) return mix(2.0 * a * b, 1.0 - 2.0 * (1.0 - a) * (1.0 - b), step(0.5, a));
    if (blendMode == 8) return mix(2.0 * a * b, 1.0 - 2.0 * (1.0 - a) * (1.0 - b), step(0.5, b));
    if (blendMode == 9) return (1.0 - 2.0 * b) * a * a + 2.0 * b * a;
    if (blendMode == 10) return min(a / max(1.0 - b, 1e-3), 1.0);
    if (blendMode == 11) return min(a + b, 1.0);
    if (blendMode == 12) return 1.0 - min((1.0 - a) / max(b, 1e-3), 1.0);
    return max(a + b - 1.0, 0.0);
}

// The copy moved by `offset`, transparent outside it.
vec4 copyAt(vec2 offset)
{
    vec2 uv = (texCoordVarying - 0.5 - offset) / max(scale, 1e-3) + 0.5;
    float inside = step(0.0, uv.x) * step(uv.x, 1.0) * step(0.0, uv.y) * step(uv.y, 1.0);
    return texture(tex, uv) * inside;
}

vec4 over(vec4 below, vec4 copy)
{
    if (copy.a <= 0.0) return below;
    if (below.a <= 0.0) return copy;
    return vec4(blend(below.rgb, copy.rgb), max(below.a, copy.a));
}

void main()
{
    vec2 shift = vec2(xShift, yShift);
    vec4 colour = vec4(0.0);
    if (drawLeft != 0) colour = over(colour, copyAt(-shift));
    if (drawCenter != 0) colour = over(colour, copyAt(vec2(0.0)));
    if (drawRight != 0) colour = over(colour, copyAt(shift));
    fragColor = colour;
}
