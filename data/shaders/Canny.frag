#version 330 core
// Canny: one-pixel edge lines in edgeColor on backgroundColor. The gradient is the strongest of
// the three channels' Sobel gradients; a pixel is an edge where that is a local maximum across
// the edge and at least maxThresh, or at least minThresh with a strong neighbour along the edge.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform vec4 backgroundColor;
uniform vec4 edgeColor;
uniform float minThresh;
uniform float maxThresh;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 texel;

vec3 tap(vec2 at) { return texture(tex, clamp(at, 0.0, 1.0)).rgb; }

vec2 gradientAt(vec2 at)
{
    vec3 tl = tap(at + texel * vec2(-1, -1)), t = tap(at + texel * vec2(0, -1)), tr = tap(at + texel * vec2(1, -1));
    vec3 l = tap(at + texel * vec2(-1, 0)), r = tap(at + texel * vec2(1, 0));
    vec3 bl = tap(at + texel * vec2(-1, 1)), b = tap(at + texel * vec2(0, 1)), br = tap(at + texel * vec2(1, 1));
    vec3 gx = (tr + 2.0 * r + br) - (tl + 2.0 * l + bl);
    vec3 gy = (bl + 2.0 * b + br) - (tl + 2.0 * t + tr);
    vec3 m = gx * gx + gy * gy;
    if (m.r >= m.g && m.r >= m.b) return vec2(gx.r, gy.r);
    if (m.g >= m.b) return vec2(gx.g, gy.g);
    return vec2(gx.b, gy.b);
}

void main()
{
    texel = 1.0 / max(dimensions, vec2(1.0));
    vec2 g = gradientAt(texCoordVarying);
    float magnitude = length(g);
    float edge = 0.0;
    if (magnitude >= minThresh && magnitude > 1e-4) {
        // Snap the direction to the nearest of the eight neighbours.
        vec2 across = round(g / magnitude * 1.414);
        float before = length(gradientAt(texCoordVarying - across * texel));
        float after = length(gradientAt(texCoordVarying + across * texel));
        // Ties go to the side of the smaller coordinate so a two-pixel ridge yields one line.
        bool isPeak = magnitude >= before && magnitude > after;
        if (isPeak) {
            if (magnitude >= maxThresh) {
                edge = 1.0;
            } else {
                vec2 along = vec2(-across.y, across.x);
                float strongest = max(length(gradientAt(texCoordVarying + along * texel)),
                                      length(gradientAt(texCoordVarying - along * texel)));
                edge = strongest >= maxThresh ? 1.0 : 0.0;
            }
        }
    }
    fragColor = mix(backgroundColor, edgeColor, edge);
}
