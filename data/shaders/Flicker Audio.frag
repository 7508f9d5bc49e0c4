#version 330 core
// Flicker Audio: bars of stage light flickering across the frame; with audio on, each bar
// flickers with its band of the spectrum.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float audio[256];
uniform int enableAudio;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(float n)
{
    n = fract(n * 0.1031);
    n *= n + 33.33;
    return fract(n * (n + n));
}

void main()
{
    vec2 uv = texCoordVarying;
    float column = floor(uv.x * 24.0);
    float beat = floor(time * 8.0);
    float flick = step(0.5, hash(column * 7.3 + beat)) * (0.4 + 0.6 * hash(column + beat * 3.1));
    if (enableAudio != 0) flick = flick * 0.3 + clamp(audio[int(column) * 8 + 2] * 1.5, 0.0, 1.0);
    float beam = exp(-pow((fract(uv.x * 24.0) - 0.5) * 3.0, 2.0));
    float fall = 0.4 + 0.6 * (1.0 - uv.y);
    vec3 tint = 0.5 + 0.5 * cos(6.2831853 * (column / 24.0 + time * 0.05) + vec3(0.0, 2.1, 4.2));
    vec3 col = tint * beam * flick * fall * 1.3 + vec3(0.02, 0.01, 0.03);
    fragColor = vec4(col, 1.0);
}
