#version 330 core
// Flaming: a wall of flame licking upwards, its turbulence folding the tongues of fire.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float zOffset;
uniform float turbulence;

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
    vec2 uv = texCoordVarying * vec2(dimensions.x / dimensions.y, 1.0);
    float up = 1.0 - texCoordVarying.y;  // 0 at the bottom
    vec2 p = uv * (zOffset * 0.9);
    p.y += time * 1.5;
    float n = 0.0, a = 0.5;
    for (int i = 0; i < 5; i++) {
        n += a * noise(p + vec2(sin(p.y * turbulence * 2.0 + time), 0.0) * turbulence);
        p *= 2.0; a *= 0.5;
    }
    float flame = clamp(n * 1.6 - up * 1.4 + 0.15, 0.0, 1.0);
    vec3 col = vec3(1.5, 0.5, 0.1) * flame + vec3(1.2, 1.0, 0.5) * pow(flame, 3.0);
    col += vec3(0.08, 0.01, 0.0) * (1.0 - up);
    fragColor = vec4(col, 1.0);
}
