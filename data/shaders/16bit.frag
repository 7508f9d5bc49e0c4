#version 330 core
// 16bit: a console-era picture: pixelFactor pixels across the frame's smaller side, each channel
// cut to 32 levels with a 4 x 4 ordered dither between them.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float pixelFactor;

in vec2 texCoordVarying;
out vec4 fragColor;

float bayer4(vec2 p)
{
    const float m[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
    ivec2 i = ivec2(mod(p, 4.0));
    return (m[i.y * 4 + i.x] + 0.5) / 16.0;
}

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    float block = max(min(dims.x, dims.y) / max(pixelFactor, 1.0), 1.0);
    vec2 cell = floor(texCoordVarying * dims / block);
    vec4 colour = texture(tex, min((cell + 0.5) * block, dims - 0.5) / dims);
    vec3 levels = floor(colour.rgb * 31.0 + bayer4(cell)) / 31.0;
    fragColor = vec4(clamp(levels, 0.0, 1.0), colour.a);
}
