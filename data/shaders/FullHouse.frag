#version 330 core
// Full House draws its strands with the drawing kit; this program is loaded with it but not used.
uniform sampler2D tex;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    fragColor = texture(tex, texCoordVarying);
}
