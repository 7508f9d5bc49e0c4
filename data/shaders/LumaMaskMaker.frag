#version 330 core
// Luma Mask: keys on the brightness of "auxTex" (the side chain's result, or the input itself):
// where it lies in "lower" to "upper" (outside it with "flip") the input "tex" shows, or white
// without "drawTex"; elsewhere the frame is transparent.
uniform sampler2D tex;
uniform sampler2D auxTex;
uniform float time;
uniform vec2 dimensions;
uniform float lower;
uniform float upper;
uniform int drawTex;
uniform int flip;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    float luma = dot(texture(auxTex, texCoordVarying).rgb, vec3(0.299, 0.587, 0.114));
    bool inside = luma >= lower && luma <= upper;
    if (flip == 1) inside = !inside;
    vec4 shown = drawTex != 0 ? texture(tex, texCoordVarying) : vec4(1.0);
    fragColor = inside ? shown : vec4(0.0);
}
