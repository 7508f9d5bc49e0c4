#version 330 core
// Britpop: stacked pulse lines rising into a ridge in the middle, each hiding the ones behind it.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float height;
uniform float lineDensity;
uniform float noiseIntensity;
uniform float waveFrequency;
uniform float timeScale;

in vec2 texCoordVarying;
out vec4 fragColor;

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
    vec2 uv = texCoordVarying;
    uv.y = 1.0 - uv.y;
    int lines = int(clamp(lineDensity * 40.0, 4.0, 80.0));
    float n = float(lines);
    vec3 col = vec3(0.0);
    float px = 1.5 / dimensions.y;
    for (int i = 0; i < 80; i++) {
        if (i >= lines) break;
        float fi = float(i);
        float base = 0.85 - fi / n * 0.7;
        float x = uv.x;
        float bump = exp(-pow((x - 0.5) * 5.0, 2.0));
        float wave = noise(vec2(x * 12.0 * waveFrequency, fi * 3.7 + time * timeScale * 0.6));
        float y = base + bump * height * 0.12 * (wave * noiseIntensity * 2.0 + (1.0 - noiseIntensity)) + 0.005 * noise(vec2(x * 40.0, fi));
        col *= step(y, uv.y);
        col += vec3(1.0) * smoothstep(px, 0.0, abs(uv.y - y));
    }
    fragColor = vec4(min(col, vec3(1.0)), 1.0);
}
