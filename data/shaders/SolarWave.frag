#version 330 core
// Solar Wave: solarisation by a wave. Each channel's level, shifted by bias, goes through a raised
// cosine of frequency cycles over the full range (so at 1 black and white go dark and mid-grey
// lights), started at phase and spread between red, green and blue by phaseSpread; drive sharpens
// the wave. mixAmount mixes the result over the input.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float frequency;
uniform float phase;
uniform float phaseSpread;
uniform float drive;
uniform float bias;
uniform float mixAmount;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec4 source = texture(tex, texCoordVarying);
    vec3 level = source.rgb + bias;
    vec3 phases = vec3(phase - phaseSpread, phase, phase + phaseSpread);
    vec3 wave = 0.5 - 0.5 * cos(6.2831853 * frequency * level + phases);
    wave = clamp(0.5 + (wave - 0.5) * drive, 0.0, 1.0);
    fragColor = vec4(mix(source.rgb, wave, mixAmount), source.a);
}
