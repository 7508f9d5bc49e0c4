#version 330 core
// Layers of mist drifting past at different speeds, between the secondary and the main colour.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform vec3 mainColor;
uniform vec3 secondaryColor;
uniform float v_time;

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
    float m = 0.0;
    for (int i = 0; i < 3; i++) {
        float fi = float(i);
        m += fbm(uv * (1.5 + fi) + vec2(v_time * (0.05 + fi * 0.04), fi * 3.1)) * (0.6 - fi * 0.15);
    }
    m = smoothstep(0.2, 0.9, m + texCoordVarying.y * 0.25);
    fragColor = vec4(mix(secondaryColor, mainColor, m), 1.0);
}
