#version 330 core
// Canny: one-pixel edge lines in edgeColor on backgroundColor, from the 3 x 3 neighbourhood. The
// gradient is that of the channel that changes most (central differences, scaled to a Sobel
// kernel's size: 4 for a full step). Across the edge (the gradient's direction snapped to one of
// four) only the pixel where that change peaks takes the line. It is an edge at a magnitude of at least
// maxThresh, or at least minThresh when the rows or columns beside it change by maxThresh.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform vec4 backgroundColor;
uniform vec4 edgeColor;
uniform float minThresh;
uniform float maxThresh;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 texel = 1.0 / max(dimensions, vec2(1.0));
    vec3 c[9];
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            c[(y + 1) * 3 + x + 1] = texture(tex, clamp(texCoordVarying + vec2(x, y) * texel, 0.0, 1.0)).rgb;
    vec3 gx = c[5] - c[3];
    vec3 gy = c[7] - c[1];
    vec3 m = gx * gx + gy * gy;
    vec3 pick = m.r >= m.g && m.r >= m.b ? vec3(1, 0, 0) : (m.g >= m.b ? vec3(0, 1, 0) : vec3(0, 0, 1));
    float s[9];
    for (int i = 0; i < 9; ++i) s[i] = dot(c[i], pick);
    vec2 g = vec2(s[5] - s[3], s[7] - s[1]);
    float magnitude = 4.0 * length(g);

    // Across the edge: right, down, or one of the diagonals.
    vec2 a = abs(g);
    ivec2 d = a.x > 2.414 * a.y ? ivec2(1, 0) : (a.y > 2.414 * a.x ? ivec2(0, 1) : ivec2(1, g.x * g.y >= 0.0 ? 1 : -1));
    float before = s[(1 - d.y) * 3 + 1 - d.x];
    float after = s[(1 + d.y) * 3 + 1 + d.x];
    // The magnitude across the edge here and at the two neighbours across it, from two more taps
    // two pixels out; ties go to the side of the smaller coordinate so a two-pixel ridge yields one
    // line.
    float farBefore = dot(texture(tex, clamp(texCoordVarying - 2.0 * vec2(d) * texel, 0.0, 1.0)).rgb, pick);
    float farAfter = dot(texture(tex, clamp(texCoordVarying + 2.0 * vec2(d) * texel, 0.0, 1.0)).rgb, pick);
    float here = abs(after - before);
    bool isPeak = here >= abs(s[4] - farBefore) && here > abs(farAfter - s[4]);

    float beside = 4.0 * max(max(abs(s[2] - s[0]), abs(s[8] - s[6])), max(abs(s[6] - s[0]), abs(s[8] - s[2])));
    bool isEdge = isPeak && (magnitude >= maxThresh || (magnitude >= minThresh && beside >= maxThresh));
    fragColor = mix(backgroundColor, edgeColor, isEdge ? 1.0 : 0.0);
}
