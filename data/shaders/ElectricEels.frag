#version 330 core
// ElectricEels: ribbons of electric light coiling through fog around a glowing orb.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float orbX;
uniform float orbY;
uniform float flowSpeed;
uniform float twistSpeed;
uniform float cameraSway;
uniform float zoom;
uniform int layerCount;
uniform int repetition;
uniform float glowIntensity;
uniform float thickness;
uniform float fogDecay;
uniform float hueShift;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 hue(float h) { return clamp(abs(fract(h + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0); }

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0) * zoom;
    uv.y = -uv.y;
    uv += cameraSway * 0.3 * vec2(sin(time * 0.3), cos(time * 0.23));
    vec2 orb = vec2(orbX, orbY) * 0.4;
    vec3 col = vec3(0.0);
    float rep = float(repetition);
    for (int l = 0; l < 8; l++) {
        if (l >= layerCount) break;
        float k = float(l);
        float depth = 1.0 + k * 0.35;
        vec2 p = (uv - orb) * depth;
        float ang = time * twistSpeed + k * 0.8;
        p = mat2(cos(ang), -sin(ang), sin(ang), cos(ang)) * p;
        // An eel: a travelling wave along x whose amplitude grows away from the orb.
        float wave = sin(p.x * rep * 0.2 - time * flowSpeed * 2.0 + k * 1.7) * 0.25 * (0.3 + abs(p.x));
        float d = abs(p.y - wave);
        float glow = 0.004 * thickness / (d * d * 40.0 + 0.002 * thickness);
        col += hue(hueShift + 0.5 + k * 0.08) * glow * exp(-k * fogDecay * 8.0) * 0.25;
    }
    float od = length(uv - orb);
    col += hue(hueShift + 0.55) * 0.02 / (od * od + 0.01);
    col = col * glowIntensity + vec3(0.01, 0.02, 0.05);
    fragColor = vec4(col / (1.0 + col * 0.4), 1.0);
}
