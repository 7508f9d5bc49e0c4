#version 330 core
// Cubify: the frame rebuilt from little cubes seen from above and to the front: each cell of
// 8 + 16 x cubeSize pixels takes the colour at its centre and shades it as a cube's lit top, its
// left face and its darker right face.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float cubeSize;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    float size = 8.0 + 16.0 * clamp(cubeSize, 0.0, 10.0);
    vec2 pixel = texCoordVarying * dims;
    vec2 cell = floor(pixel / size);
    vec2 local = fract(pixel / size);
    vec4 colour = texture(tex, min((cell + 0.5) * size, dims - 0.5) / dims);
    // The top face is the diamond over the cell's upper half; below it the two side faces meet in
    // the middle.
    float top = step(abs(local.x - 0.5) + abs(local.y - 0.25) * 2.0, 0.5);
    float side = local.x < 0.5 ? 0.78 : 0.52;
    float shade = mix(side, 1.12, top);
    fragColor = vec4(min(colour.rgb * shade, 1.0), colour.a);
}
