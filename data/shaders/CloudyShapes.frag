#version 330 core
// Cloudy Shapes: soft blobs of cloud that swell, merge and drift apart against a dusk sky.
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

float fbm(vec2 p)
{
    float v = 0.0, a = 0.5;
    for (int i = 0; i < 4; i++) { v += a * noise(p); p = p * 2.03 + 1.7; a *= 0.5; }
    return v;
}

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    uv.y = -uv.y;
    float t = time * 0.25;
    // Five drifting centres give the shapes; the noise frays their edges into cloud.
    float field = 0.0;
    for (int i = 0; i < 5; i++) {
        float k = float(i);
        vec2 c = 0.45 * vec2(sin(t * (0.7 + 0.13 * k) + k * 2.1), cos(t * (0.5 + 0.11 * k) + k * 1.3));
        field += 0.05 / (dot(uv - c, uv - c) + 0.02);
    }
    float n = fbm(uv * 3.0 + vec2(t, -t * 0.6));
    float cloud = smoothstep(1.1, 1.9, field * (0.6 + 0.8 * n));
    vec3 sky = mix(vec3(0.95, 0.55, 0.45), vec3(0.18, 0.22, 0.48), texCoordVarying.y * 0.3 + 0.7 - uv.y * 0.6);
    vec3 lit = mix(vec3(0.55, 0.5, 0.7), vec3(1.0, 0.93, 0.88), n);
    fragColor = vec4(mix(sky, lit, cloud), 1.0);
}
