#version 330 core
// Kaleidoscope: the frame seen through mirrors: the angle about the centre folds into one wedge of
// 2 pi / sides, mirrored at its sides, so the picture repeats sides times round the centre.
// rotation turns the wedge's view of the source, shift slides it across the source.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float sides;
uniform float shift;
uniform float rotation;

in vec2 texCoordVarying;
out vec4 fragColor;

const float TWO_PI = 6.28318531;

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    vec2 aspect = vec2(dims.x / dims.y, 1.0);
    vec2 p = (texCoordVarying - 0.5) * aspect;
    float wedge = TWO_PI / max(sides, 1.0);
    float angle = mod(atan(p.y, p.x), wedge);
    // Looking up and to the left of the centre at the default rotation.
    angle = min(angle, wedge - angle) + rotation + 3.14159265;
    vec2 q = length(p) * vec2(cos(angle), sin(angle));
    vec2 uv = 0.5 + q / aspect + vec2(shift - 0.25, 0.0);
    // Reflected at the frame's edges, as a tube of mirrors would.
    uv = 1.0 - abs(1.0 - mod(uv, 2.0));
    fragColor = texture(tex, uv);
}
