#version 330 core
// Digital: a corrupt digital stream. The frame is cut into 16-pixel macroblocks; several times a
// second each block reads a value of the texture tex2 at a place of its own, and where that value
// passes threshold and a die roll stays under amount the block breaks up: shifted to another
// place, crushed to a few colours, its channels swapped, or smeared from its top row.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform vec2 dimensions;
uniform float time;
uniform float amount;
uniform float threshold;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(vec2 p)
{
    p = fract(p * vec2(127.1, 311.7));
    p += dot(p, p + 19.19);
    return fract(p.x * p.y);
}

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    vec2 pixel = texCoordVarying * dims;
    float tick = floor(time * 6.0);
    // Blocks come in two sizes, so the damage is not a plain grid.
    float blockSize = hash(vec2(floor(pixel.y / 32.0), tick)) < 0.5 ? 16.0 : 32.0;
    vec2 block = floor(pixel / blockSize);
    vec2 noiseAt = (block * 7.0 + vec2(tick * 13.0, tick * 5.0)) / 64.0;
    vec3 noise = texture(tex2, noiseAt).rgb;
    float value = fract(noise.r * 3.0 + noise.g * 5.0);
    float roll = hash(block + tick);
    vec4 source = texture(tex, texCoordVarying);
    if (value < threshold || roll >= amount) {
        fragColor = source;
        return;
    }
    float kind = hash(block.yx + tick * 0.5);
    vec2 within = pixel - block * blockSize;
    vec4 broken;
    if (kind < 0.35) {
        vec2 elsewhere = floor(vec2(hash(block + 3.0), hash(block + 7.0)) * dims / blockSize) * blockSize;
        broken = texture(tex, clamp((elsewhere + within) / dims, 0.0, 1.0));
    } else if (kind < 0.6) {
        broken = vec4(floor(source.rgb * 2.0 + 0.5) / 2.0, source.a);
    } else if (kind < 0.8) {
        broken = vec4(source.brg, source.a);
    } else {
        broken = texture(tex, clamp(vec2(pixel.x, block.y * blockSize + 0.5) / dims, 0.0, 1.0));
    }
    fragColor = broken;
}
