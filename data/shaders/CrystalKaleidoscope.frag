#version 330 core
// Crystal Kaleidoscope: a kaleidoscope of sides mirrored facets whose rings also fold, scale times
// from the centre to the rim, so that the facets repeat outwards like the cuts of a crystal. The
// view turns by rotation plus autorotate radians a second and slides by shift.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float scale;
uniform float sides;
uniform float rotation;
uniform float autorotate;
uniform float shift;

in vec2 texCoordVarying;
out vec4 fragColor;

const float TWO_PI = 6.28318531;

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    vec2 aspect = vec2(dims.x / dims.y, 1.0);
    vec2 p = (texCoordVarying - 0.5) * aspect;
    float wedge = TWO_PI / max(sides, 3.0);
    float angle = atan(p.y, p.x) + rotation + autorotate * time;
    angle = mod(angle, wedge);
    angle = min(angle, wedge - angle);
    // The radius folds back every 1 / scale: each ring mirrors the one inside it.
    float r = length(p) * max(scale, 1.0);
    r = 1.0 - abs(1.0 - mod(r, 2.0));
    // The facets look upwards from the centre, into the upper half of the frame.
    float view = angle - 1.5707963;
    vec2 q = r * 0.5 * vec2(cos(view), sin(view));
    vec2 uv = 0.5 + q / aspect + vec2(shift * 0.5, shift * 0.25);
    uv = 1.0 - abs(1.0 - mod(uv, 2.0));
    vec4 colour = texture(tex, uv);
    // A faint bright seam along the facet edges.
    float seam = smoothstep(0.02, 0.0, angle * length(p)) * 0.15;
    fragColor = vec4(colour.rgb + seam, colour.a);
}
