#version 330 core
// A drifting field of seven-sided cells: thin glowing outlines, and cells whose turn has come
// (above the threshold) filled with light in the tint.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform vec3 color;
uniform float colorThreshold;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

float hash12(vec2 p)
{
    vec3 q = fract(p.xyx * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

// A cosine palette: t in turns.
vec3 palette(float t, vec3 d)
{
    return 0.5 + 0.5 * cos(6.28318 * (t + d));
}

mat2 rot(float a)
{
    float c = cos(a), s = sin(a);
    return mat2(c, -s, s, c);
}

float heptagon(vec2 p, float r)
{
    float n = 6.28318 / 7.0;
    float a = atan(p.x, p.y);
    return cos(floor(0.5 + a / n) * n - a) * length(p) - r;
}

void main()
{
    vec2 uv = rot(time * 0.03) * centred() * 4.0 + vec2(time * 0.1, 0.0);
    vec2 cell = floor(uv);
    uv.x += 0.5 * mod(cell.y, 2.0);
    cell = floor(uv);
    vec2 f = fract(uv) - 0.5;
    float h = hash12(cell);
    float d = heptagon(rot(time * (h - 0.5) + h * 6.28) * f, 0.32);
    vec3 hue = palette(h * 0.5 + time * 0.03, vec3(0.1, 0.3, 0.6));
    float lit = smoothstep(colorThreshold - 0.05, colorThreshold, fract(h * 3.7 + time * 0.15));
    vec3 col = hue * 0.012 / (abs(d) + 0.01);
    col += (hue + color) * lit * smoothstep(0.01, -0.02, d) * 0.8;
    col += color * 0.3 * smoothstep(0.02, 0.0, abs(d));
    fragColor = vec4(1.0 - exp(-col * 1.2), 1.0);
}
