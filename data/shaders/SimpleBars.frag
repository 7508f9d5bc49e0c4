#version 330 core
// Simple Bars draws its bars with the kit's rectangles and does not use this program; it is loaded
// all the same and shows plain green bars across the canvas.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    float bar = step(0.5, fract(texCoordVarying.x * 10.0));
    fragColor = vec4(vec3(0.1, 0.5, 0.2) * bar, bar);
}
