#version 330 core
// A soul of light swirling around its centre, flames of colour wound into a vortex.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float size;
uniform vec2 center;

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

float fbm(vec2 p)
{
    float v = 0.0, a = 0.5;
    for (int i = 0; i < 4; i++) { v += a * noise(p); p = p * 2.03 + vec2(1.7, 9.2); a *= 0.5; }
    return v;
}

// A cosine palette: t in turns.
vec3 palette(float t, vec3 d)
{
    return 0.5 + 0.5 * cos(6.28318 * (t + d));
}

void main()
{
    vec2 uv = centred() - (center - 1.0) * vec2(dimensions.x / dimensions.y, 1.0) * 0.5;
    float r = length(uv) / max(size * 0.25, 0.05);
    float a = atan(uv.y, uv.x);
    float swirl = a + 2.5 / (r + 0.3) - time * 0.5;
    vec2 sp = vec2(cos(swirl), sin(swirl)) * (1.0 + r) * 1.5;
    float n = fbm(sp + vec2(time * 0.1, 0.0));
    float body = exp(-r * 1.2) * (0.4 + 1.4 * n);
    vec3 col = palette(n * 0.6 + r * 0.2 - time * 0.05, vec3(0.55, 0.25, 0.0)) * body;
    col += vec3(1.0, 0.9, 0.8) * 0.04 / (r + 0.05);
    fragColor = vec4(1.0 - exp(-col * 1.6), 1.0);
}
