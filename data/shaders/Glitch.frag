#version 330 core
// Glitch: the frame cut into blocks (blockSize x 10 % of the height tall); at each tick (speed
// ticks of a tenth of a second) a random share of them (up to amount) is torn sideways, split into
// colour channels by aberrationAmount and sometimes crushed to a few levels or inverted.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float amount;
uniform float blockSize;
uniform float aberrationAmount;
uniform float speed;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(vec2 p)
{
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}

void main()
{
    vec2 uv = texCoordVarying;
    float tick = floor(time * speed * 10.0);
    float rowHeight = max(blockSize, 0.01) * 0.1;
    float row = floor(uv.y / rowHeight);
    // Each row is split into two to five columns of its own.
    float columns = 2.0 + floor(hash(vec2(row, tick + 7.0)) * 4.0);
    float column = floor(uv.x * columns);
    float chance = hash(vec2(row * 13.0 + column, tick));
    vec4 source = texture(tex, uv);
    if (chance >= amount * 0.6) {
        fragColor = source;
        return;
    }
    float tear = (hash(vec2(row, tick + 3.0)) - 0.5) * 0.25 * amount;
    vec2 shifted = vec2(fract(uv.x + tear), uv.y);
    vec2 split = vec2(aberrationAmount * 0.006, 0.0);
    vec4 g = texture(tex, shifted);
    vec3 rgb = vec3(texture(tex, fract(shifted + split)).r, g.g, texture(tex, fract(shifted - split)).b);
    float effect = hash(vec2(column, row + tick * 0.37));
    if (effect < 0.25) rgb = floor(rgb * 3.0 + 0.5) / 3.0;
    else if (effect > 0.9) rgb = 1.0 - rgb;
    fragColor = vec4(rgb, max(g.a, source.a));
}
