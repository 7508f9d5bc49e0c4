#version 330 core
// Snowfall: the effect draws its flakes with the kit's textured quads and does not bind this
// program; it shows a flake's picture as it is.
uniform sampler2D tex;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    fragColor = texture(tex, texCoordVarying);
}
