#version 330 core
// Blobs of lava that rise, merge and part in a glowing lamp.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float smoothness;
uniform float blobCount;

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

void main()
{
    vec2 uv = centred();
    int n = int(blobCount);
    float field = 0.0;
    for (int i = 0; i < 16; i++) {
        if (i >= n) break;
        float fi = float(i);
        vec4 h = vec4(hash12(vec2(fi, 1.0)), hash12(vec2(fi, 2.0)), hash12(vec2(fi, 3.0)), hash12(vec2(fi, 4.0)));
        vec2 pos = vec2(sin(time * 0.2 * (0.5 + h.x) + h.y * 6.28) * 0.55, sin(time * 0.15 * (0.4 + h.z) + h.w * 6.28) * 0.45);
        float r = 0.07 + 0.07 * h.x;
        vec2 d = uv - pos;
        field += r * r / (dot(d, d) + 1e-4);
    }
    float surface = smoothstep(1.0 - smoothness * 0.8, 1.0 + smoothness * 0.3, field);
    vec3 lamp = mix(vec3(0.12, 0.02, 0.12), vec3(0.45, 0.08, 0.2), texCoordVarying.y);
    vec3 lava = mix(vec3(1.0, 0.25, 0.05), vec3(1.0, 0.85, 0.3), clamp(field * 0.15, 0.0, 1.0));
    vec3 col = mix(lamp, lava, surface) + vec3(1.0, 0.3, 0.1) * clamp(field, 0.0, 1.0) * 0.15;
    fragColor = vec4(col, 1.0);
}
