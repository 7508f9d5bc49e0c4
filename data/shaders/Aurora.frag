#version 330 core
// Aurora: curtains of northern light folding over a dark horizon, green at their lower hem and
// fading to violet above, over a starry sky and a line of snowy hills.
//   speed, intensity, waveHeight, colorShift, bandCount (1 to 4), noiseScale
uniform sampler2D tex;
uniform float speed;
uniform float intensity;
uniform float waveHeight;
uniform float colorShift;
uniform float bandCount;
uniform float noiseScale;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(vec2 p)
{
    vec3 q = fract(p.xyx * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float noise(vec2 p)
{
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}
vec3 hue(float h) { return clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0); }

void main()
{
    vec2 uv = texCoordVarying;
    uv.y = 1.0 - uv.y;
    float aspect = dimensions.x / dimensions.y;
    float x = uv.x * aspect;
    float t = time * speed * 0.15;
    vec3 col = mix(vec3(0.0, 0.01, 0.03), vec3(0.01, 0.03, 0.08), uv.y);
    col += pow(hash(floor(texCoordVarying * dimensions * 0.5)), 300.0) * 0.9 * smoothstep(0.3, 0.6, uv.y);
    int bands = int(clamp(bandCount, 1.0, 4.0) + 0.5);
    for (int b = 0; b < 4; ++b) {
        if (b >= bands) break;
        float fb = float(b);
        float hem = 0.45 + fb * 0.1 + (noise(vec2(x * noiseScale * 0.3 + t + fb * 3.0, fb)) - 0.5) * waveHeight * 2.0;
        float d = uv.y - hem;
        float folds = noise(vec2(x * noiseScale * 4.0 + t * 3.0 + fb * 11.0, t * 0.5));
        folds = pow(folds, 2.0) * 1.6;
        float curtain = d > 0.0 ? exp(-d * 5.0) : exp(d * 60.0);
        vec3 c = mix(hue(fract(0.36 + colorShift)), hue(fract(0.8 + colorShift)), clamp(d * 3.0, 0.0, 1.0));
        col += c * curtain * folds * intensity * 0.5;
    }
    float hill = 0.18 + noise(vec2(x * 2.0, 0.0)) * 0.08 + noise(vec2(x * 7.0, 1.0)) * 0.02;
    col = mix(col, vec3(0.02, 0.03, 0.05) + col * 0.15, step(uv.y, hill));
    fragColor = vec4(1.0 - exp(-col * 1.5), 1.0);
}
