#version 330 core
// Triangle Land: a low-polygon landscape of flat-shaded triangles drifting by, water to snow.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float scale;
uniform float speed;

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

float noise(vec2 p)
{
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash12(i), hash12(i + vec2(1, 0)), u.x), mix(hash12(i + vec2(0, 1)), hash12(i + vec2(1, 1)), u.x), u.y);
}

void main()
{
    vec2 uv = centred() * (2.0 + scale * 4.0) + vec2(time * speed * 0.3, 0.0);
    vec2 s = vec2(uv.x - uv.y * 0.57735, uv.y * 1.1547);
    vec2 cell = floor(s);
    vec2 f = fract(s);
    float upper = step(1.0, f.x + f.y);
    vec2 a = cell + upper, b = cell + vec2(1.0, 0.0), c = cell + vec2(0.0, 1.0);
    float h = (noise(a * 0.35) + noise(b * 0.35) + noise(c * 0.35)) / 3.0;
    float ha = noise(a * 0.35), hb = noise(b * 0.35), hc = noise(c * 0.35);
    vec3 n = normalize(cross(vec3(b - a, (hb - ha) * 3.0), vec3(c - a, (hc - ha) * 3.0)));
    float light = 0.55 + 0.45 * abs(dot(n, normalize(vec3(0.5, 0.6, 0.6))));
    vec3 col = h < 0.35 ? vec3(0.1, 0.3, 0.6) : (h < 0.42 ? vec3(0.85, 0.8, 0.55) : (h < 0.62 ? vec3(0.2, 0.55, 0.25) : (h < 0.72 ? vec3(0.45, 0.4, 0.35) : vec3(0.95))));
    fragColor = vec4(col * light, 1.0);
}
