#version 330 core
// Diffusion: the frame seen through frosted glass: each pixel shows a neighbour up to four pixels
// away in a direction of its own, which shimmers a few times a second.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 hash2(vec2 p)
{
    p = vec2(dot(p, vec2(127.1, 311.7)), dot(p, vec2(269.5, 183.3)));
    return fract(sin(p) * 43758.5453);
}

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    vec2 pixel = floor(texCoordVarying * dims);
    vec2 jitter = hash2(pixel + floor(time * 6.0) * vec2(17.0, 31.0)) - 0.5;
    vec2 uv = (pixel + 0.5 + jitter * 8.0) / dims;
    fragColor = texture(tex, clamp(uv, 0.5 / dims, 1.0 - 0.5 / dims));
}
