#version 330 core
// Melter: stacked colour bands that sag and drip down the screen.
//   spread      how far neighbouring columns drip apart
//   offset      shifts the bands through the palette
//   cycles      number of bands
//   speed       how fast the bands run down
//   smoothness  1 - the "Smoothness" knob: 0 soft blends, 1 hard edges between bands
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float spread;
uniform float offset;
uniform float cycles;
uniform float speed;
uniform float smoothness;

in vec2 texCoordVarying;
out vec4 fragColor;

const float TAU = 6.2831853;

float hash(float x)
{
    return fract(sin(x * 127.1) * 43758.5453);
}

float noise(float x)
{
    float i = floor(x);
    float f = fract(x);
    return mix(hash(i), hash(i + 1.0), f * f * (3.0 - 2.0 * f));
}

void main()
{
    vec2 size = max(dimensions, vec2(1.0));
    vec2 uv = gl_FragCoord.xy / size;  // y grows downwards: row 0 is the top
    float t = time * speed;

    // Each column sags by its own amount: a few long tongues hang below a gently wavy edge.
    float sag = noise(uv.x * 9.0 * spread + t * 0.1) * 0.5;
    float tongue = pow(noise(uv.x * 31.0 * spread - t * 0.05), 4.0);
    float y = uv.y - (sag + tongue * 1.5) * spread * 0.25 - t * 0.1;

    float bands = y * max(cycles, 0.01) * 4.0 + offset;
    float index = floor(bands);
    float within = fract(bands);
    float edge = mix(0.5, 0.01, clamp(smoothness, 0.0, 1.0));
    float blend = smoothstep(1.0 - edge, 1.0, within);

    vec3 a = 0.5 + 0.5 * cos(TAU * (index * 0.17 + vec3(0.0, 0.33, 0.67)));
    vec3 b = 0.5 + 0.5 * cos(TAU * ((index + 1.0) * 0.17 + vec3(0.0, 0.33, 0.67)));
    vec3 rgb = mix(a, b, blend);
    // A soft highlight along the lower lip of every band.
    rgb += 0.15 * smoothstep(0.6, 1.0, within) * (1.0 - blend);
    fragColor = vec4(rgb, 1.0);
}
