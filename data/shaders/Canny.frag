#version 330 core
// Canny: one-pixel edge lines in edgeColor on backgroundColor. The gradient is the strongest of
// the three channels' gradients; a pixel is an edge where that is a local maximum across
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

// The strongest channel's gradient from central differences, scaled to the Sobel kernel's size.
vec2 gradientAt(vec2 at)
{
    vec3 gx = tap(at + vec2(texel.x, 0.0)) - tap(at - vec2(texel.x, 0.0));
    vec3 gy = tap(at + vec2(0.0, texel.y)) - tap(at - vec2(0.0, texel.y));
    vec3 m = gx * gx + gy * gy;
    if (m.r >= m.g && m.r >= m.b) return 4.0 * vec2(gx.r, gy.r);
    if (m.g >= m.b) return 4.0 * vec2(gx.g, gy.g);
    return 4.0 * vec2(gx.b, gy.b);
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
