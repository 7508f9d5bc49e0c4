#version 330 core
// ColorSwap: channel "mainRGB" (0 red, 1 green, 2 blue) of the main input "tex" takes channel
// "auxRGB" of the second input "tex2", by "blend".
uniform sampler2D tex;
uniform sampler2D tex2;
uniform float time;
uniform vec2 dimensions;
uniform int mainRGB;
uniform int auxRGB;
uniform float blend;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec4 main = texture(tex, texCoordVarying);
    vec4 second = texture(tex2, texCoordVarying);
    int to = clamp(mainRGB, 0, 2);
    int from = clamp(auxRGB, 0, 2);
    vec3 rgb = main.rgb;
    rgb[to] = mix(main[to], second[from], clamp(blend, 0.0, 1.0));
    fragColor = vec4(rgb, main.a);
}
