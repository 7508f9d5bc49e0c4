#version 330 core
// ColorWheel: balls of every hue wheeling round the centre; the spectrum swells them.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float audio[256];
uniform float amount;
uniform float ballDistance;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 hue(float h) { return clamp(abs(fract(h + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0); }

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    vec3 col = vec3(0.02, 0.02, 0.05);
    const float N = 12.0;
    float spin = time * (0.6 + 0.2 * sin(time * 0.3));
    float nearest = floor((atan(uv.y, uv.x) - spin) / 6.2831853 * N + 0.5);
    for (int n = -1; n <= 1; n++) {
        float i = mod(nearest + float(n), N);
        float k = i / N;
        float level = audio[int(i) * 3] * amount;
        float ang = k * 6.2831853 + spin;
        float dist = 0.28 * ballDistance * (1.0 + 0.15 * sin(time * 1.3 + k * 12.0));
        vec2 c = dist * vec2(cos(ang), sin(ang));
        float rad = 0.035 + 0.04 * level;
        float d = length(uv - c);
        col += hue(k + time * 0.05) * (smoothstep(rad, rad * 0.7, d) * (0.7 + 0.6 * level) + 0.004 / (d * d + 0.002) * 0.15 * (0.6 + level));
    }
    col = col / (1.0 + col * 0.4);
    fragColor = vec4(col, 1.0);
}
