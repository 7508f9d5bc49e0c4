#version 330 core
// A ring of smoke curling slowly in the dark, its colour between warm and cold.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float radius;
uniform float colorFactor;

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

void main()
{
    vec2 uv = centred();
    float r = length(uv);
    float a = atan(uv.y, uv.x);
    vec2 np = vec2(cos(a), sin(a)) * 2.0 + vec2(time * 0.1, -time * 0.07);
    float n = fbm(np + r * 3.0 - time * 0.1);
    float ring = radius * 0.3 + (n - 0.5) * 0.15;
    float density = exp(-pow((r - ring) / (0.04 + 0.06 * n), 2.0));
    density *= 0.6 + 0.8 * fbm(uv * 6.0 + vec2(0.0, time * 0.2));
    vec3 warm = vec3(1.0, 0.55, 0.3), cold = vec3(0.45, 0.6, 1.0);
    vec3 tint = mix(warm, cold, clamp(0.5 + colorFactor * 0.25 + 0.25 * sin(a + time * 0.2), 0.0, 1.0));
    fragColor = vec4(tint * density + vec3(0.01, 0.01, 0.02), 1.0);
}
