#version 330 core
// Breathe: a glowing flower of light that slowly breathes in and out; rings of petals flow
// outward from its heart and their colours drift as they go.
//   pulseIntensity  the zoom and the depth of the breath ("Zoom")
//   warpSpeed       how fast the rings flow outward
//   colorShift      palette (-1 to 1)
uniform sampler2D tex;
uniform float pulseIntensity;
uniform float warpSpeed;
uniform float colorShift;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 palette(float t) { return 0.5 + 0.5 * cos(6.2831853 * (t + vec3(0.0, 0.3, 0.6))); }

void main()
{
    vec2 p = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    float breath = 0.5 + 0.5 * sin(time * 0.6);
    float zoom = max(pulseIntensity, 0.1) * (0.85 + 0.2 * breath);
    float r = length(p) / zoom;
    float a = atan(p.y, p.x);
    // Rings in a logarithmic flow, so they keep their look as they grow.
    float flow = log(max(r, 1e-3)) * 2.2 - time * warpSpeed * 0.08;
    float ring = fract(flow);
    float index = floor(flow);
    // Each ring holds petals turned half a petal from the next.
    float petals = 7.0;
    float turn = a * petals / 6.2831853 + index * 0.5 + time * 0.03;
    float petal = abs(fract(turn) - 0.5) * 2.0;
    float shape = smoothstep(0.95, 0.2, petal * petal + (ring - 0.5) * (ring - 0.5) * 3.2);
    vec3 col = palette(colorShift + index * 0.09 + breath * 0.05) * shape;
    col += palette(colorShift + 0.5) * exp(-r * 7.0) * (0.5 + 0.8 * breath);  // the heart
    col *= smoothstep(0.02, 0.12, r) * 0.8 + 0.2;
    col *= exp(-r * 0.9);
    fragColor = vec4(1.0 - exp(-col * 1.8), 1.0);
}
