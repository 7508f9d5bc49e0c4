#version 330 core
// Slider: the frame scrolls to the left (up when vertical), speed frame widths a second, and
// wraps round so that what leaves one edge comes back at the other.
uniform sampler2D tex;
uniform float time;
uniform float speed;
uniform int vertical;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 along = vertical != 0 ? vec2(0.0, 1.0) : vec2(1.0, 0.0);
    vec2 uv = fract(texCoordVarying + along * fract(time * speed));
    fragColor = texture(tex, uv);
}
