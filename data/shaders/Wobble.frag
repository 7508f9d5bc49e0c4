#version 330 core
// Wobble: the frame sways on two slow crossing waves, rows sideways and columns up and down,
// amount of a 2% swing, at speed.
uniform sampler2D tex;
uniform float time;
uniform float speed;
uniform float amount;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 uv = texCoordVarying;
    float t = time * speed;
    vec2 sway = vec2(sin(uv.y * 9.0 + t * 2.3) + 0.5 * sin(uv.y * 23.0 - t * 3.1),
                     cos(uv.x * 7.0 + t * 1.7) + 0.5 * cos(uv.x * 19.0 + t * 2.9));
    uv += sway * 0.0133 * amount;
    fragColor = texture(tex, clamp(uv, 0.0, 1.0));
}
