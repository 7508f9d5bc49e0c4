#version 330 core
// Audio Cymatics: sand figures on a vibrating plate. Each spectrum band drives one standing mode
// of a square plate; the sand gathers on the nodal lines of their sum and glows where it is thick.
//   modeCount          modes summed (2 to 12)
//   sharpness          how tightly the sand gathers on the lines
//   scale              zoom on the plate
//   rotation           turning speed of the plate
//   colorShift         palette
//   audioSensitivity   gain of the bands
//   brightness, decay  light and how much of the quiet modes remains
uniform sampler2D tex;
uniform float audio[256];
uniform int modeCount;
uniform float sharpness;
uniform float scale;
uniform float rotation;
uniform float colorShift;
uniform float audioSensitivity;
uniform float brightness;
uniform float decay;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 palette(float t) { return 0.5 + 0.5 * cos(6.2831853 * (t + vec3(0.0, 0.33, 0.67))); }

void main()
{
    vec2 p = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0) * scale;
    float a = time * rotation * 0.2;
    p = mat2(cos(a), -sin(a), sin(a), cos(a)) * p;
    int n = clamp(modeCount, 2, 12);
    float field = 0.0;
    float total = 0.0;
    for (int i = 0; i < 12; ++i) {
        if (i >= n) break;
        float fi = float(i);
        int bin = int(pow(fi / float(n), 1.6) * 120.0) + 1;
        float level = clamp(audio[bin] * audioSensitivity, 0.0, 2.0);
        float weight = decay * 0.35 + level;
        float m = 1.0 + fi;
        float k = 2.0 + mod(fi * 3.0, 5.0);
        // Chladni mode (m, k) of a square plate.
        float mode = cos(m * 3.14159 * p.x) * cos(k * 3.14159 * p.y) - cos(k * 3.14159 * p.x) * cos(m * 3.14159 * p.y);
        field += mode * weight;
        total += weight;
    }
    field /= max(total, 0.001);
    float sand = exp(-abs(field) * sharpness * 12.0);
    float r = length(p);
    vec3 col = palette(colorShift + r * 0.15 + total * 0.05) * sand * brightness;
    col += vec3(0.02, 0.02, 0.04) * (1.0 - smoothstep(0.0, 2.0, r));
    fragColor = vec4(1.0 - exp(-col * 1.5), 1.0);
}
