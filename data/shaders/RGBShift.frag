#version 330 core
// RGBShift: red is read from one side and blue from the other, amount x 1 % of the frame apart
// from green, along a direction that turns with time x speed.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float speed;
uniform float amount;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    float angle = time * speed;
    vec2 offset = vec2(cos(angle), sin(angle)) * amount * 0.01;
    vec2 uv = texCoordVarying;
    vec4 red = texture(tex, clamp(uv + offset, 0.0, 1.0));
    vec4 green = texture(tex, uv);
    vec4 blue = texture(tex, clamp(uv - offset, 0.0, 1.0));
    fragColor = vec4(red.r, green.g, blue.b, max(green.a, max(red.a, blue.a)));
}
