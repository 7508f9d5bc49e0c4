#version 330 core
// SolidColor: the picture of `tex` tinted towards `color` by `colorMix` (1: fully), alpha kept.
uniform sampler2D tex;
uniform vec4 color;
uniform float colorMix;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec4 source = texture(tex, texCoordVarying);
    fragColor = vec4(mix(source.rgb, color.rgb, clamp(colorMix, 0.0, 1.0)), source.a * color.a);
}
