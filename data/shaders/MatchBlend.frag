#version 330 core
// Match Blend: input A "tex" where it agrees with input B "tex2", B where the two differ by more
// than "threshold" under the chosen "metric" (0 RGB distance, 1 luminance, 2 hue, 3 saturation),
// with a soft edge of "smoothness" and at "strength"; "invert" swaps, "showMask" shows the mask.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform float time;
uniform vec2 dimensions;
uniform int metric;
uniform float threshold;
uniform float smoothness;
uniform float strength;
uniform int invert;
uniform int showMask;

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

float difference(vec3 a, vec3 b)
{
    if (metric == 1) return abs(dot(a - b, vec3(0.299, 0.587, 0.114)));
    if (metric == 2) {
        float d = abs(hsv(a).x - hsv(b).x);
        return min(d, 1.0 - d) * 2.0;
    }
    if (metric == 3) return abs(hsv(a).y - hsv(b).y);
    return distance(a, b) / sqrt(3.0);
}

void main()
{
    vec4 a = texture(tex, texCoordVarying);
    vec4 b = texture(tex2, texCoordVarying);
    float edge = max(smoothness, 1e-4) * 0.5;
    float mask = smoothstep(threshold - edge, threshold + edge, difference(a.rgb, b.rgb));
    if (invert != 0) mask = 1.0 - mask;
    if (showMask != 0) {
        fragColor = vec4(vec3(mask), 1.0);
        return;
    }
    fragColor = mix(a, b, mask * clamp(strength, 0.0, 1.0));
}
