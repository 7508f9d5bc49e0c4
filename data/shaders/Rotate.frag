#version 330 core
// Rotate: the effect turns its input with the drawing matrix; this program only passes it through
// and is kept for live editing.
uniform sampler2D tex;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    fragColor = texture(tex, texCoordVarying);
}
