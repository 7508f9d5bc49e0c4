#version 330 core
// Blocks: a city of glowing blocks scrolling past; the lows lift the blocks, the highs light
// their windows.
//   size      block size (also sent as the float "audio")
//   speed     scroll speed
//   ySpread   how much the block heights vary
//   audioLow, audioHigh  the source's lows and highs (0 to 1)
uniform sampler2D tex;
uniform float size;
uniform float speed;
uniform float ySpread;
uniform float audio;
uniform float audioLow;
uniform float audioHigh;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(float n)
{
    n = fract(n * 0.1031);
    n *= n + 33.33;
    n *= n + n;
    return fract(n);
}

void main()
{
    vec2 uv = texCoordVarying;
    uv.y = 1.0 - uv.y;
    float aspect = dimensions.x / dimensions.y;
    vec3 col = mix(vec3(0.02, 0.0, 0.06), vec3(0.12, 0.02, 0.2), uv.y);
    float s = max(size, 0.05);
    // Three rows of blocks, far to near.
    for (int layer = 0; layer < 3; ++layer) {
        float depth = float(layer);
        float w = (0.06 + depth * 0.04) * s;
        float x = uv.x * aspect + time * speed * (0.05 + depth * 0.05) + depth * 3.7;
        float id = floor(x / w);
        float fx = fract(x / w);
        float h = 0.15 + hash(id + depth * 31.0) * 0.3 * ySpread;
        h *= 1.0 + audioLow * (0.6 + hash(id * 3.1) * 0.8);
        h *= 0.5 + depth * 0.25;
        float top = h;
        float inside = step(uv.y, top) * step(0.06, fx) * step(fx, 0.94);
        vec3 body = mix(vec3(0.1, 0.05, 0.25), vec3(0.3, 0.1, 0.5), depth / 2.0);
        // Windows: a grid lit at random, more of them with the highs.
        vec2 win = vec2(fx * 4.0, uv.y / (w * 0.25));
        float lit = step(hash(floor(win.x) + floor(win.y) * 17.0 + id * 7.0), 0.3 + audioHigh * 0.6);
        float pane = step(0.3, fract(win.x)) * step(0.35, fract(win.y));
        vec3 windows = vec3(1.0, 0.75, 0.4) * lit * pane * (0.5 + audioHigh);
        float rim = exp(-abs(uv.y - top) * 120.0) * step(0.06, fx) * step(fx, 0.94);
        col = mix(col, body + windows, inside);
        col += vec3(0.9, 0.3, 1.0) * rim * (0.4 + audioLow);
    }
    fragColor = vec4(col, 1.0);
}
