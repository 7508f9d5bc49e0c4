#version 330 core
// Color Mask: a pixel matches where "auxTex" (the side chain's result, or the input itself) lies
// within "tolerance" of the key colour "chromaKey" ("invert" swaps match and miss). A match is
// opaque black with "drawBackground", transparent without; a miss is the input "tex" with
// "drawTex", white without.
uniform sampler2D tex;
uniform sampler2D auxTex;
uniform float time;
uniform vec2 dimensions;
uniform float tolerance;
uniform int drawTex;
uniform int drawBackground;
uniform int invert;
uniform vec4 chromaKey;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec3 key = texture(auxTex, texCoordVarying).rgb;
    // Distance in RGB, scaled so that 1 spans black to white.
    bool matches = distance(key, chromaKey.rgb) / sqrt(3.0) <= tolerance;
    if (invert != 0) matches = !matches;
    if (matches)
        fragColor = drawBackground != 0 ? vec4(0.0, 0.0, 0.0, 1.0) : vec4(0.0);
    else
        fragColor = drawTex != 0 ? texture(tex, texCoordVarying) : vec4(1.0);
}
