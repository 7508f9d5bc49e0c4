#version 330 core
// Tile: the frame repeated repeat times across and down; each copy loses spacing pixels at its
// right and bottom edges to a transparent gap; with mirror, every other copy is flipped so that
// neighbours meet edge to edge.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float repeat;
uniform float spacing;
uniform int mirror;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    vec2 cells = texCoordVarying * repeat;
    vec2 cell = floor(cells);
    vec2 cellPixels = dims / repeat;
    vec2 inner = max(cellPixels - spacing, vec2(1.0));
    vec2 local = fract(cells) * cellPixels;
    vec2 uv = local / inner;
    vec2 flip = mod(cell, 2.0) * float(mirror != 0);
    uv = mix(uv, 1.0 - uv, flip);
    float inside = step(local.x, inner.x) * step(local.y, inner.y);
    fragColor = texture(tex, clamp(uv, 0.0, 1.0)) * inside;
}
