#version 330 core
// Mix: cross-fades the main input "tex" and the second input "tex2"; "tex2_mix" is the share of
// the main input (1 shows it alone, 0 shows "tex2" alone).
uniform sampler2D tex;
uniform sampler2D tex2;
uniform vec2 dimensions;
uniform float tex2_mix;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec4 main = texture(tex, texCoordVarying);
    vec4 second = texture(tex2, texCoordVarying);
    fragColor = mix(second, main, clamp(tex2_mix, 0.0, 1.0));
}
