#version 330 core
// Pixelate: square blocks of `size` pixels from the top-left corner, each the colour at its
// centre. `gradient` darkens each block toward its bottom-right corner, like raised tiles.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float size;
uniform float gradient;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    float block = max(size, 1.0);
    vec2 pixel = texCoordVarying * dims;
    vec2 cell = floor(pixel / block);
    vec2 centre = min((cell + 0.5) * block, dims - 0.5);
    vec4 colour = texture(tex, centre / dims);
    vec2 within = (pixel - cell * block) / block;
    float shade = 1.0 - gradient * 0.6 * (within.x + within.y) * 0.5;
    fragColor = vec4(colour.rgb * shade, colour.a);
}
