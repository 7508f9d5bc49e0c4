#version 330 core
// 1b-Dither: one bit per dot: the brightness against an 8 x 8 ordered threshold, shown in
// lightColor or darkColor; dots are max(1, 2 x scale) pixels.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float scale;
uniform vec4 lightColor;
uniform vec4 darkColor;

in vec2 texCoordVarying;
out vec4 fragColor;

float bayer8(ivec2 p)
{
    // The 8 x 8 matrix built from the 2 x 2 one by bit interleaving.
    int x = p.x & 7;
    int y = p.y & 7;
    int xy = x ^ y;
    int v = ((xy & 1) << 5) | ((x & 1) << 4) | ((xy & 2) << 2) | ((x & 2) << 1) | ((xy & 4) >> 1) | ((x & 4) >> 2);
    return (float(v) + 0.5) / 64.0;
}

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    float dotSize = max(1.0, floor(2.0 * scale));
    vec2 cell = floor(texCoordVarying * dims / dotSize);
    vec4 source = texture(tex, min((cell + 0.5) * dotSize, dims - 0.5) / dims);
    float luma = dot(source.rgb, vec3(0.299, 0.587, 0.114));
    vec4 colour = luma > bayer8(ivec2(cell)) ? lightColor : darkColor;
    fragColor = vec4(colour.rgb, colour.a * source.a);
}
