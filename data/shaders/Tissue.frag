#version 330 core
// A living tissue of cells: membranes between them pulse and the cells breathe and drift.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float modulationSpeed;
uniform float distortionAmount;
uniform float waveIntensity;
uniform int cycles;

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
    vec2 uv = centred() * float(cycles) * 0.25;
    float t = time * modulationSpeed * 0.3;
    uv += distortionAmount * 0.3 * vec2(sin(uv.y * 0.7 + t), cos(uv.x * 0.6 - t));
    vec2 cell = floor(uv), f = fract(uv);
    float d1 = 8.0, d2 = 8.0;
    float id = 0.0;
    for (int j = -1; j <= 1; j++) {
        for (int i = -1; i <= 1; i++) {
            vec2 o = vec2(float(i), float(j));
            float h = hash12(cell + o);
            vec2 c = o + 0.5 + 0.35 * sin(t + h * 6.28 + vec2(0.0, 1.6));
            float d = length(c - f);
            if (d < d1) { d2 = d1; d1 = d; id = h; } else if (d < d2) { d2 = d; }
        }
    }
    float membrane = smoothstep(0.0, 0.12, d2 - d1);
    float pulse = 0.5 + 0.5 * sin(t * 3.0 + id * 6.28 + waveIntensity * d1 * 4.0);
    vec3 inner = mix(vec3(0.55, 0.08, 0.15), vec3(0.95, 0.45, 0.45), pulse * (1.0 - d1));
    vec3 col = mix(vec3(1.0, 0.85, 0.75), inner, membrane);
    col *= 0.7 + 0.3 * (1.0 - d1);
    fragColor = vec4(col, 1.0);
}
