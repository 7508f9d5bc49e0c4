#version 330 core
// Mask: shows the picture of `tex` through the shape (alpha) of `maskTex`. `blend` 1 fills the
// shape with the picture; 0 keeps the mask's own colours.
uniform sampler2D tex;
uniform sampler2D maskTex;
uniform float blend;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec4 mask = texture(maskTex, texCoordVarying);
    vec4 picture = texture(tex, texCoordVarying);
    fragColor = vec4(mix(mask.rgb, picture.rgb, clamp(blend, 0.0, 1.0)), mask.a);
}
