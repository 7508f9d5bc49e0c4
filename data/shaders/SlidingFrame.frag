#version 330 core
// Sliding Frame: a divider through the point "position" pixels from the left, turned by "angle"
// radians from vertical, sliding right at "speed" pixels a second and wrapping around the frame;
// the main input "tex" on its left, the second input "tex2" on its right and a black line of
// "lineWidth" pixels between them.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform float time;
uniform vec2 dimensions;
uniform float lineWidth;
uniform float speed;
uniform float angle;
uniform float position;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 pixel = texCoordVarying * dimensions;
    float x = mod(position + speed * time, max(dimensions.x, 1.0));
    vec2 origin = vec2(x, dimensions.y * 0.5);
    vec2 normal = vec2(cos(angle), sin(angle));
    float side = dot(pixel - origin, normal);
    vec4 c = side < 0.0 ? texture(tex, texCoordVarying) : texture(tex2, texCoordVarying);
    float line = step(abs(side), lineWidth * 0.5);
    fragColor = mix(c, vec4(0.0, 0.0, 0.0, 1.0), line);
}
