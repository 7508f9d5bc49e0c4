#version 330 core
// ASCII: character cells of 8 x size pixels; each shows a 5 x 5 glyph chosen by the cell's
// brightness, from a blank through "-", ".", "+", "=", "%", "#", "*", "@" to a full block, in the
// cell's colour on black.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float size;

in vec2 texCoordVarying;
out vec4 fragColor;

// Bit r * 5 + c is the glyph pixel of row r (top first) and column c (left first).
const int glyphs[10] = int[10](0, 14336, 6488064, 4357252, 1016800, 27070835, 11512810, 22511061, 32429998,
                               33550335);

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    float cellSize = 8.0 * max(size, 0.25);
    vec2 pixel = texCoordVarying * dims;
    vec2 cell = floor(pixel / cellSize);
    vec4 colour = texture(tex, min((cell + 0.5) * cellSize, dims - 0.5) / dims);
    float luma = dot(colour.rgb, vec3(0.299, 0.587, 0.114));
    int glyph = glyphs[int(clamp(luma * 10.0, 0.0, 9.0))];

    // A one-pixel-in-eight margin keeps neighbouring glyphs apart.
    vec2 within = (pixel - cell * cellSize) / cellSize;
    vec2 glyphUv = (within - 0.1) / 0.8;
    bool inside = all(greaterThanEqual(glyphUv, vec2(0.0))) && all(lessThan(glyphUv, vec2(1.0)));
    ivec2 bit = ivec2(floor(glyphUv * 5.0));
    bool lit = inside && ((glyph >> (bit.y * 5 + bit.x)) & 1) == 1;
    // Dim cells keep their hue but light up enough to be read.
    vec3 ink = colour.rgb / max(max(colour.r, max(colour.g, colour.b)), 0.35);
    fragColor = vec4(lit ? mix(colour.rgb, ink, 0.5) : vec3(0.0), colour.a);
}
