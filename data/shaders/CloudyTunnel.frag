#version 330 core
// CloudyTunnel: a flight down a tunnel whose walls are rolling cloud, lit from far ahead.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(vec2 p)
{
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float noise(vec2 p)
{
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    uv += 0.08 * vec2(sin(time * 0.4), cos(time * 0.3));
    float r = length(uv) + 1e-3;
    float a = atan(uv.y, uv.x) / 6.2831853;
    float depth = 0.35 / r + time * 0.8;
    // The angle wraps at 8 cells so the seam never shows.
    // The walls are sampled on a circle of the angle, so they close without a seam.
    float ang = a * 6.2831853;
    vec2 p = vec2(cos(ang), sin(ang)) * 1.6 + vec2(depth * 1.3, depth * 0.9);
    float n = 0.0, amp = 0.5;
    for (int i = 0; i < 4; i++) {
        n += amp * noise(p);
        p = p * 2.0 + 3.1; amp *= 0.5;
    }
    float fog = smoothstep(0.0, 0.6, r);
    vec3 deep = vec3(1.0, 0.9, 0.75);
    vec3 wall = mix(vec3(0.25, 0.3, 0.55), vec3(0.95, 0.85, 0.95), n);
    vec3 col = mix(deep * (1.2 - r), wall * (0.4 + 0.8 * n), fog);
    fragColor = vec4(col, 1.0);
}
