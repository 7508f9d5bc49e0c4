#version 330 core
// Fish Eye: a wide-angle lens: the middle of the frame swells and the picture squeezes towards the
// rim, straight lines bowing outwards; the centre and the corners stay where they are. amount 0 is
// a flat lens.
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
    float rim = length(aspect * 0.5);
    float r = length(p) / rim;
    // The source radius grows slower than the drawn one near the centre: a bulge.
    float source = r * mix(1.0, r, 0.7 * amount);
    vec2 q = r > 0.0 ? p * (source / r) : p;
    fragColor = texture(tex, q / aspect + 0.5);
}
