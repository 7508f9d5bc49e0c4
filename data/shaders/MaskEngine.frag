#version 330 core
// Mask: decides for each pixel whether it matches, by one of three source modes:
//   0 Luma: input A's "metric" value (brightness, saturation, red, green, blue) in "lower".."upper";
//   1 Color Key: input A near "keyColor" within "tolerance" (YUV chroma, RGB, hue, saturation);
//   2 Match Blend: inputs A and B within "threshold" of each other (RGB, luminance, hue,
//     saturation), A and B exchanged by "swapInputs".
// "softness" widens the decision's edge and "invert" flips it. Output mode 0 fills matched pixels
// from "matchedSource" and the others from "unmatchedSource" (0 A, 1 B, 2 transparent); output
// mode 1 blends A towards B by the decision. "strength" scales the decision; "showMask" shows it.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform float time;
uniform vec2 dimensions;
uniform int sourceMode;
uniform int outputMode;
uniform int metric;
uniform float lower;
uniform float upper;
uniform float tolerance;
uniform float threshold;
uniform float softness;
uniform float strength;
uniform int invert;
uniform int swapInputs;
uniform int showMask;
uniform int matchedSource;
uniform int unmatchedSource;
uniform vec4 keyColor;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 hsv(vec3 c)
{
    float high = max(c.r, max(c.g, c.b));
    float low = min(c.r, min(c.g, c.b));
    float range = high - low;
    float hue = 0.0;
    if (range > 1e-5) {
        if (high == c.r) hue = mod((c.g - c.b) / range, 6.0);
        else if (high == c.g) hue = (c.b - c.r) / range + 2.0;
        else hue = (c.r - c.g) / range + 4.0;
    }
    return vec3(hue / 6.0, high > 1e-5 ? range / high : 0.0, high);
}

float hueDistance(vec3 a, vec3 b)
{
    float d = abs(hsv(a).x - hsv(b).x);
    return min(d, 1.0 - d) * 2.0;
}

vec2 chroma(vec3 c)
{
    return vec2(dot(c, vec3(-0.14713, -0.28886, 0.436)), dot(c, vec3(0.615, -0.51499, -0.10001)));
}

// How far the pixel is from matching: 0 inside, growing outside; the match edge lies at 0.
float distanceOutside(vec3 a, vec3 b)
{
    if (sourceMode == 0) {
        float v = dot(a, vec3(0.299, 0.587, 0.114));
        if (metric == 1) v = hsv(a).y;
        else if (metric == 2) v = a.r;
        else if (metric == 3) v = a.g;
        else if (metric == 4) v = a.b;
        return max(lower - v, v - upper);
    }
    vec3 other = sourceMode == 1 ? keyColor.rgb : b;
    float limit = sourceMode == 1 ? tolerance : threshold;
    float d;
    if (sourceMode == 1 && metric == 0) d = distance(chroma(a), chroma(other)) * 1.5;
    else if (metric == 1 && sourceMode == 2) d = abs(dot(a - other, vec3(0.299, 0.587, 0.114)));
    else if (metric == 2) d = hueDistance(a, other);
    else if (metric == 3) d = abs(hsv(a).y - hsv(other).y);
    else d = distance(a, other) / sqrt(3.0);
    return d - limit;
}

vec4 fill(int source, vec4 a, vec4 b)
{
    if (source == 0) return a;
    if (source == 1) return b;
    return vec4(0.0);
}

void main()
{
    vec4 a = texture(tex, texCoordVarying);
    vec4 b = texture(tex2, texCoordVarying);
    if (sourceMode == 2 && swapInputs != 0) {
        vec4 t = a;
        a = b;
        b = t;
    }
    float edge = softness * 0.5;
    float outside = distanceOutside(a.rgb, b.rgb);
    float matched = edge > 0.0 ? 1.0 - smoothstep(-edge, edge, outside) : (outside <= 0.0 ? 1.0 : 0.0);
    if (invert != 0) matched = 1.0 - matched;
    matched *= clamp(strength, 0.0, 1.0);
    if (showMask != 0) {
        fragColor = vec4(vec3(matched), 1.0);
        return;
    }
    if (outputMode == 1)
        fragColor = mix(a, b, matched);
    else
        fragColor = mix(fill(unmatchedSource, a, b), fill(matchedSource, a, b), matched);
}
