#version 330 core
// Wavy: the frame hangs like a flag in the wind: waves run along it from left to right, moving
// its rows up and down, and the slopes of the cloth catch the light and fall into shade.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 uv = texCoordVarying;
    // The cloth's height: two waves, the second one slower and across; the hanging edge at the
    // left barely moves.
    float hold = smoothstep(0.0, 0.3, uv.x);
    float phase = uv.x * 11.0 - time * 3.0 + uv.y * 2.0;
    float wave = sin(phase) + 0.4 * sin(uv.x * 5.0 - time * 1.7 + uv.y * 4.0);
    float slope = cos(phase) + 0.16 * cos(uv.x * 5.0 - time * 1.7 + uv.y * 4.0);
    vec2 moved = uv + vec2(0.004, 0.025) * wave * hold;
    vec4 colour = texture(tex, clamp(moved, 0.0, 1.0));
    float light = 1.0 - 0.18 * slope * hold;
    fragColor = vec4(min(colour.rgb * light, 1.0), colour.a);
}
