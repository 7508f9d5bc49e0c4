#version 330 core
// Dither: ordered dithering of each channel to on or off (eight colours). The threshold of every
// pixel comes from a 4 x 4 Bayer matrix (shape 0, fine cross-hatched texture) blended toward an
// 8 x 8 clustered-dot screen (shape 1, round dots like print).
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float shape;

in vec2 texCoordVarying;
out vec4 fragColor;

float bayer4(ivec2 p)
{
    const float m[16] = float[16](0.0, 8.0, 2.0, 10.0,
                                  12.0, 4.0, 14.0, 6.0,
                                  3.0, 11.0, 1.0, 9.0,
                                  15.0, 7.0, 13.0, 5.0);
    return (m[(p.y & 3) * 4 + (p.x & 3)] + 0.5) / 16.0;
}

// Distance from the cell centre orders the cell's pixels: dots grow from the middle.
float clusteredDot(vec2 pixel)
{
    vec2 local = mod(pixel, 8.0) - 3.5;
    float d = length(local) / length(vec2(3.5));
    return clamp(d, 0.02, 0.98);
}

void main()
{
    vec4 source = texture(tex, texCoordVarying);
    ivec2 p = ivec2(gl_FragCoord.xy);
    float threshold = mix(bayer4(p), clusteredDot(gl_FragCoord.xy), clamp(shape, 0.0, 1.0));
    vec3 rgb = step(vec3(threshold), source.rgb);
    fragColor = vec4(rgb, source.a);
}
