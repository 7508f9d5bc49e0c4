#version 330 core
// Vortex Cubes: rings of cubes twisting down a vortex into the distance.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float shape;
uniform float spacing;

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

void main()
{
    vec2 uv = centred();
    float r = length(uv);
    float a = atan(uv.y, uv.x);
    float z = 0.3 / (r + 1e-3) + time * 0.8;
    float twist = a / 6.28318 * 12.0 + z * 0.6 + time * 0.2;
    vec2 g = vec2(twist, z * 2.0);
    vec2 cell = floor(g);
    vec2 f = fract(g) - 0.5;
    float size = 0.5 - spacing;
    vec2 q = abs(rot(sin(time + cell.y * 0.3) * 0.5) * f);
    float box = mix(q.x + q.y, max(q.x, q.y), shape) - size;
    float inside = smoothstep(0.02, -0.02, box);
    float side = step(q.y, q.x);
    vec3 hue = palette(cell.y * 0.05 + hash12(cell) * 0.2, vec3(0.0, 0.2, 0.5));
    vec3 col = hue * inside * mix(1.0, 0.6, side) * (0.4 + 0.6 * smoothstep(-size, 0.0, box));
    col *= smoothstep(0.0, 0.3, r);
    fragColor = vec4(col, 1.0);
}
