#version 330 core
// Darken: scales the colour toward black; amount 1 gives black. Alpha is kept.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float amount;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec4 source = texture(tex, texCoordVarying);
    fragColor = vec4(source.rgb * (1.0 - clamp(amount, 0.0, 1.0)), source.a);
}
