#version 330 core
// Background: the frame over a solid colour, which shows through where the frame is transparent.
uniform sampler2D tex;
uniform vec4 color;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec4 front = texture(tex, texCoordVarying);
    fragColor = vec4(front.rgb * front.a + color.rgb * (1.0 - front.a), front.a + color.a * (1.0 - front.a));
}
