#version 330 core
// Masker: the picture "tex" seen through the brightness of "maskTex" (times its alpha); "blend"
// is how far the mask cuts, 0 leaving the picture whole.
uniform sampler2D tex;
uniform sampler2D maskTex;
uniform float time;
uniform vec2 dimensions;
uniform float blend;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec4 picture = texture(tex, texCoordVarying);
    vec4 mask = texture(maskTex, texCoordVarying);
    float cut = dot(mask.rgb, vec3(0.299, 0.587, 0.114)) * mask.a;
    fragColor = vec4(picture.rgb, picture.a * mix(1.0, cut, clamp(blend, 0.0, 1.0)));
}
