#version 330 core
// Audio Pulse Grid: a grid of round lights; each column listens to a band of the spectrum and its
// dots swell and glow with it, while the grid scrolls slowly upwards.
//   columns          columns of dots (4 to 32)
//   dotSize          dot radius relative to the cell
//   pulseStrength    how much a band swells its dots
//   glowFalloff      how quickly the glow fades
//   colorShift       palette
//   audioSensitivity gain of the bands
//   brightness       overall light
//   decay            scroll speed
uniform sampler2D tex;
uniform float audio[256];
uniform int columns;
uniform float dotSize;
uniform float pulseStrength;
uniform float glowFalloff;
uniform float colorShift;
uniform float audioSensitivity;
uniform float brightness;
uniform float decay;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 palette(float t) { return 0.55 + 0.45 * cos(6.2831853 * (t + vec3(0.0, 0.15, 0.35))); }

float bandLevel(float column, float count)
{
    int bin = int(pow(column / count, 1.7) * 180.0);
    return (audio[bin] + audio[bin + 1] + audio[bin + 2]) / 3.0;
}

void main()
{
    float count = float(clamp(columns, 4, 32));
    float aspect = dimensions.x / dimensions.y;
    vec2 uv = texCoordVarying * vec2(count, count / aspect);
    uv.y += time * decay;
    vec3 col = vec3(0.0);
    // The own cell and its neighbours, so glows overlap.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            vec2 cell = floor(uv) + vec2(dx, dy);
            float column = mod(cell.x, count);
            float level = clamp(bandLevel(column, count) * audioSensitivity, 0.0, 1.5);
            float row = fract((cell.y * 0.618 + column * 0.377) * 7.31);
            float radius = 0.18 * dotSize * (1.0 + level * pulseStrength * (0.6 + 0.4 * row));
            float d = length(uv - cell - 0.5);
            float dot = smoothstep(radius, radius * 0.8, d);
            float glow = exp(-max(d - radius, 0.0) * glowFalloff * 3.0) * (0.15 + level);
            vec3 c = palette(colorShift + column / count * 0.6 + level * 0.2);
            col += c * (dot * (0.35 + level) + glow * 0.5);
        }
    col *= brightness;
    fragColor = vec4(1.0 - exp(-col * 1.2), 1.0);
}
