#version 330 core
// Disco Audio: a kaleidoscope of glowing disco shapes thrown outwards by the spectrum.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float audio[256];
uniform float audioDisplacementScale;
uniform int patternComplexity;
uniform float colorPaletteSeed;
uniform vec3 glowTintColor;
uniform float objectSaturation;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    float r = length(uv);
    float a = atan(uv.y, uv.x);
    float folds = float(patternComplexity) + 2.0;
    // Fold the angle into one wedge: every wedge mirrors the first.
    float wedge = 6.2831853 / folds;
    float fa = abs(mod(a + time * 0.2, wedge) - wedge * 0.5);
    vec2 p = r * vec2(cos(fa), sin(fa));
    vec3 col = vec3(0.0);
    for (int i = 0; i < 4; i++) {
        float k = float(i);
        float level = audio[i * 24 + 2];
        float rad = 0.1 + 0.09 * k + 0.01 * audioDisplacementScale * level;
        vec2 c = vec2(rad, 0.0);
        float d = length(p - c) - (0.025 + 0.015 * k) * (1.0 + 0.5 * sin(time * 2.0 + k));
        vec3 tint = clamp(abs(fract(k * 0.21 + colorPaletteSeed * 0.037 + time * 0.03 + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
        col += tint * smoothstep(0.006, 0.0, d) + tint * 0.004 / (abs(d) + 0.004) * 0.3;
    }
    float grey = dot(col, vec3(0.299, 0.587, 0.114));
    col = mix(vec3(grey), col, objectSaturation) + glowTintColor * 0.3 * exp(-r * 3.0);
    fragColor = vec4(col / (1.0 + col * 0.3), 1.0);
}
