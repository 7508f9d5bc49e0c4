#version 330 core
// Multi-Mix: the sum of the inputs "tex_0" .. "tex_8", each times its weight "mix_0" .. "mix_8".
// A free slot has weight 0 and is not read.
uniform sampler2D tex_0;
uniform sampler2D tex_1;
uniform sampler2D tex_2;
uniform sampler2D tex_3;
uniform sampler2D tex_4;
uniform sampler2D tex_5;
uniform sampler2D tex_6;
uniform sampler2D tex_7;
uniform sampler2D tex_8;
uniform float mix_0;
uniform float mix_1;
uniform float mix_2;
uniform float mix_3;
uniform float mix_4;
uniform float mix_5;
uniform float mix_6;
uniform float mix_7;
uniform float mix_8;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 uv = texCoordVarying;
    vec4 sum = vec4(0.0);
    if (mix_0 > 0.0) sum += mix_0 * texture(tex_0, uv);
    if (mix_1 > 0.0) sum += mix_1 * texture(tex_1, uv);
    if (mix_2 > 0.0) sum += mix_2 * texture(tex_2, uv);
    if (mix_3 > 0.0) sum += mix_3 * texture(tex_3, uv);
    if (mix_4 > 0.0) sum += mix_4 * texture(tex_4, uv);
    if (mix_5 > 0.0) sum += mix_5 * texture(tex_5, uv);
    if (mix_6 > 0.0) sum += mix_6 * texture(tex_6, uv);
    if (mix_7 > 0.0) sum += mix_7 * texture(tex_7, uv);
    if (mix_8 > 0.0) sum += mix_8 * texture(tex_8, uv);
    fragColor = clamp(sum, 0.0, 1.0);
}
