#version 330 core
// AudioBall: a ring of glowing dots around a soft core; each dot rides its own bin of the
// spectrum outwards, and the ring turns slowly.
//   dotCount       dots on the ring
//   ringRadius     radius of the ring (fraction of the height)
//   dotBrightness  glow of each dot
//   audioScale     how far the spectrum pushes the dots
//   bgColor        background
uniform sampler2D tex;
uniform float audio[256];
uniform float dotCount;
uniform float ringRadius;
uniform float dotBrightness;
uniform float audioScale;
uniform float time;
uniform vec2 dimensions;
uniform vec4 bgColor;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 hue(float h) { return clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0); }

void main()
{
    vec2 p = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    int n = int(clamp(dotCount, 5.0, 80.0));
    vec3 col = bgColor.rgb;
    // The ring's energy from every eighth dot; the light from the five dots nearest in angle.
    float energy = 0.0;
    for (int i = 0; i < 80; i += 8) {
        if (i >= n) break;
        energy += audio[int(float(i) / float(n) * 128.0)];
    }
    energy /= float((n + 7) / 8);
    float angle = atan(p.y, p.x) - time * 0.2;
    int nearest = int(floor(angle / 6.2831853 * float(n) + 0.5));
    for (int k = -2; k <= 2; ++k) {
        int i = int(mod(float(nearest + k), float(n)));
        float f = float(i) / float(n);
        float level = audio[int(f * 128.0)];
        float a = f * 6.2831853 + time * 0.2;
        float r = ringRadius * (1.0 + level * audioScale * 0.6);
        float d = length(p - vec2(cos(a), sin(a)) * r);
        float glow = dotBrightness * 0.02 / (d * d + 0.0004);
        float disc = smoothstep(0.012, 0.006, d);
        col += hue(f + time * 0.03) * (glow * (0.5 + level * 2.0) + disc * (0.6 + level));
    }
    float core = exp(-length(p) / (ringRadius * (0.25 + energy * audioScale * 0.5)));
    col += vec3(0.9, 0.6, 1.0) * core * (0.2 + energy);
    fragColor = vec4(1.0 - exp(-col * 1.2), 1.0);
}
