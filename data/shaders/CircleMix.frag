#version 330 core
// CircleMix: the second input "tex2" inside a circle of "radius" (a share of the half-height) about
// the centre, over the main input "tex"; "feather" softens the rim and "warp" bulges the picture
// inside the circle (1 leaves it flat).
uniform sampler2D tex;
uniform sampler2D tex2;
uniform float time;
uniform vec2 dimensions;
uniform float radius;
uniform float warp;
uniform float feather;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 p = (texCoordVarying - 0.5) * dimensions / dimensions.y;
    float d = length(p);
    float r = max(radius * 0.5, 1e-4);
    float inside = 1.0 - smoothstep(r - feather * 0.5 * r, r, d);
    float bulge = pow(clamp(d / r, 0.0, 1.0), max(warp, 0.01)) * r / max(d, 1e-4);
    vec2 warped = 0.5 + p * bulge * dimensions.y / dimensions;
    vec4 outer = texture(tex, texCoordVarying);
    vec4 inner = texture(tex2, warped);
    fragColor = mix(outer, inner, inside);
}
