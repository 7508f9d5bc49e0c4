#version 330 core
// Breathe: a tunnel of soft rings that slowly inhales and exhales, its colours flowing outward.
//   pulseIntensity  the zoom and the depth of the breath ("Zoom")
//   warpSpeed       how fast the rings flow
//   colorShift      palette (-1 to 1)
uniform sampler2D tex;
uniform float pulseIntensity;
uniform float warpSpeed;
uniform float colorShift;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 p = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    float breath = 0.5 + 0.5 * sin(time * 0.6);
    float r = length(p) / (pulseIntensity * (0.8 + 0.25 * breath));
    float a = atan(p.y, p.x);
    float depth = 0.3 / max(r, 0.02);
    float flow = depth + time * warpSpeed * 0.05;
    float rings = 0.5 + 0.5 * sin(flow * 6.2831853 + sin(a * 3.0 + time * 0.3) * 0.4 * breath);
    vec3 col = 0.5 + 0.5 * cos(6.2831853 * (flow * 0.15 + colorShift + vec3(0.0, 0.33, 0.67)));
    col *= 0.35 + 0.65 * pow(rings, 3.0);
    col *= smoothstep(0.0, 0.25, r);                    // dark heart of the tunnel
    col += vec3(1.0, 0.9, 0.95) * exp(-r * 6.0) * 0.25 * breath;  // the light at its end
    col *= 1.0 - smoothstep(0.6, 1.4, r) * 0.5;
    fragColor = vec4(col, 1.0);
}
