#version 330 core
// Swirl: the frame twisted about its centre inside a circle of half the frame's height: the
// middle turns by amount radians (times 2), the twist fading to nothing at the circle's edge.
// Negative amounts turn the other way.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float amount;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    vec2 aspect = vec2(dims.x / dims.y, 1.0);
    vec2 p = (texCoordVarying - 0.5) * aspect;
    float fade = max(1.0 - length(p) / 0.5, 0.0);
    float angle = 2.0 * amount * fade * fade;
    float c = cos(angle), s = sin(angle);
    vec2 q = mat2(c, s, -s, c) * p;
    fragColor = texture(tex, q / aspect + 0.5);
}
