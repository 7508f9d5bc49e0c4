#version 330 core
// PixelPlay: a mosaic whose cells (6 to 24 pixels, growing with displaceFactor) each show the
// colour found further along their row, the further the brighter the cell, swaying with time;
// amount mixes the mosaic over the input.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float displaceFactor;
uniform float amount;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    float block = 6.0 + 18.0 * displaceFactor;
    vec2 cell = floor(texCoordVarying * dims / block);
    vec2 centre = min((cell + 0.5) * block, dims - 0.5) / dims;
    float luma = dot(texture(tex, centre).rgb, vec3(0.299, 0.587, 0.114));
    float sway = 0.6 + 0.4 * sin(time * 1.3 + cell.y * 0.7);
    vec2 from = vec2(fract(centre.x + luma * displaceFactor * 0.35 * sway), centre.y);
    vec4 moved = texture(tex, from);
    vec4 source = texture(tex, texCoordVarying);
    fragColor = mix(source, moved, amount);
}
