#version 330 core
// AudioGlowBars: the eleven mel bands of the audio block's second row as tall bars with a bloom
// around them and a reflection on a glossy floor.
//   audio             the mel row (its first eleven values are the bands)
//   barHeight         height of a full bar
//   bloomIntensity    strength of the glow
//   bloomSize         reach of the glow
//   bgColor           background
//   boost             gain on the bands
uniform float audio[256];
uniform sampler2D tex;
uniform float barHeight;
uniform float bloomIntensity;
uniform float bloomSize;
uniform float time;
uniform vec2 dimensions;
uniform vec4 bgColor;
uniform float boost;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 hue(float h) { return clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0); }

void main()
{
    vec2 uv = texCoordVarying;
    uv.y = 1.0 - uv.y;
    const int bands = 11;
    float floorY = 0.18;
    vec3 col = bgColor.rgb;
    float reflected = uv.y < floorY ? 1.0 : 0.0;
    float y = reflected > 0.5 ? (floorY - uv.y) * 1.6 : uv.y - floorY;
    float px = 1.0 / dimensions.y;
    vec3 light = vec3(0.0);
    for (int i = 0; i < bands; ++i) {
        float centre = (float(i) + 0.5) / float(bands);
        float level = clamp(audio[i] * boost, 0.0, 1.0);
        float h = 0.02 + level * barHeight * (1.0 - floorY);
        float halfWidth = 0.32 / float(bands);
        vec2 d = vec2(max(abs(uv.x - centre) - halfWidth, 0.0) * dimensions.x / dimensions.y, max(y - h, 0.0));
        float dist = length(d);
        if (dist * 220.0 / bloomSize > 9.0) continue;
        vec3 c = hue(0.62 - centre * 0.7 + time * 0.01);
        float body = step(dist, px * 0.5) * step(0.0, y);
        float bloom = exp(-dist * 220.0 / bloomSize) * bloomIntensity;
        light += c * (body * (0.7 + 0.3 * y / max(h, 0.001)) + bloom * (0.4 + level));
    }
    col += light * (reflected > 0.5 ? 0.25 * exp(-(floorY - uv.y) * 8.0) : 1.0);
    col += vec3(0.06, 0.05, 0.1) * exp(-abs(uv.y - floorY) * 60.0);
    fragColor = vec4(1.0 - exp(-col * 1.4), 1.0);
}
