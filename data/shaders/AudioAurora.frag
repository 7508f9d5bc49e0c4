#version 330 core
// Audio Aurora: ribbons of northern light over a dark sky; each ribbon listens to its own part of
// the spectrum and swells, brightens and wavers with it.
//   ribbonCount        ribbons (2 to 10)
//   waveSpeed, height  motion and height of the ribbons
//   thickness          ribbon width
//   colorShift         moves the palette round the hue circle
//   audioSensitivity   how strongly the spectrum lifts the ribbons
//   brightness         overall light
//   decay              how long the light trails under each ribbon
uniform sampler2D tex;
uniform float audio[256];
uniform int ribbonCount;
uniform float waveSpeed;
uniform float height;
uniform float thickness;
uniform float colorShift;
uniform float audioSensitivity;
uniform float brightness;
uniform float decay;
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
vec3 hue(float h) { return clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0); }
float band(int i, int n)
{
    // The mean of the slice of the lower 160 bins that belongs to ribbon i.
    int from = i * 160 / n;
    int step = max((i + 1) * 160 / n - from, 4) / 4;
    return (audio[from] + audio[from + step] + audio[from + 2 * step] + audio[from + 3 * step]) * 0.25;
}

void main()
{
    vec2 uv = texCoordVarying;
    uv.y = 1.0 - uv.y;
    float aspect = dimensions.x / dimensions.y;
    int n = clamp(ribbonCount, 2, 10);
    vec3 col = vec3(0.0);
    float t = time * waveSpeed;
    for (int i = 0; i < 10; ++i) {
        if (i >= n) break;
        float fi = float(i) / float(n - 1);
        float level = clamp(band(i, n) * audioSensitivity, 0.0, 2.0);
        float x = uv.x * aspect;
        float base = 0.35 + fi * 0.35 * height * 1.4;
        float wave = sin(x * 2.1 + t * 0.7 + fi * 5.0) * 0.06 + sin(x * 5.3 - t * 1.1 + fi * 9.0) * 0.025;
        float y = base + wave * (1.0 + level) + level * 0.08 * height;
        float d = uv.y - y;
        float w = thickness * (0.6 + level * 0.8);
        // Bright lower edge, a curtain trailing upwards with folds.
        float edge = exp(-d * d / (w * w * 0.08));
        float curtain = d > 0.0 ? exp(-d / (w * (1.5 + decay * 6.0))) : 0.0;
        float folds = 0.6 + 0.4 * sin(x * 40.0 + t * 2.0 + fi * 13.0 + sin(x * 9.0 - t));
        vec3 c = mix(vec3(0.1, 1.0, 0.45), hue(fract(0.75 + fi * 0.25 + colorShift)), 0.35 + fi * 0.4);
        col += c * (edge * 0.8 + curtain * folds * 0.5) * (0.35 + level);
    }
    // Sky and a few stars.
    vec3 sky = mix(vec3(0.0, 0.015, 0.04), vec3(0.02, 0.05, 0.1), uv.y);
    float star = pow(hash(floor(texCoordVarying * dimensions * 0.5)), 200.0);
    col = sky + star * 0.8 + col * brightness;
    fragColor = vec4(1.0 - exp(-col * 1.3), 1.0);
}
