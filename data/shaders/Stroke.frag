#version 330 core
// Outline: strokes every contour in strokeColor. A pixel is on a stroke when some tap of a ring
// weight / 5 pixels around it differs from it by more than 2 / fineness (a larger fineness strokes
// fainter contours); the stroke therefore runs weight / 5 pixels to each side of the contour.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float weight;
uniform float fineness;
uniform vec4 strokeColor;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 texel = 1.0 / max(dimensions, vec2(1.0));
    vec4 centre = texture(tex, texCoordVarying);
    float reach = weight * 0.2;
    float threshold = 2.0 / max(fineness, 1.0);
    float difference = 0.0;
    if (reach > 0.0) {
        for (int i = 0; i < 12; ++i) {
            float angle = float(i) * 0.523599;
            for (int ring = 1; ring <= 2; ++ring) {
                vec2 at = texCoordVarying + vec2(cos(angle), sin(angle)) * reach * float(ring) * 0.5 * texel;
                vec4 other = texture(tex, clamp(at, 0.0, 1.0));
                difference = max(difference, length(other - centre) * 0.5);
            }
        }
    }
    float stroke = smoothstep(threshold, threshold * 2.0, difference);
    fragColor = vec4(mix(centre.rgb, strokeColor.rgb, stroke), max(centre.a, stroke));
}
