#version 330 core
// Mask: shows the picture of `tex` through `maskTex`.
// lumaCut 0 (the icon sources): the shape is the mask's alpha; `blend` 1 fills it with the picture,
//   0 keeps the mask's own colours.
// lumaCut 1 (Masker, Texture Masker): the picture keeps its colours and is cut by the mask's
//   brightness times its alpha; `blend` is how far the mask cuts, 0 leaving the picture whole.
uniform sampler2D tex;
uniform sampler2D maskTex;
uniform float blend;
uniform int lumaCut;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec4 mask = texture(maskTex, texCoordVarying);
    vec4 picture = texture(tex, texCoordVarying);
    float amount = clamp(blend, 0.0, 1.0);
    if (lumaCut == 0) {
        fragColor = vec4(mix(mask.rgb, picture.rgb, amount), mask.a);
        return;
    }
    float cut = dot(mask.rgb, vec3(0.299, 0.587, 0.114)) * mask.a;
    fragColor = vec4(picture.rgb, picture.a * mix(1.0, cut, amount));
}
