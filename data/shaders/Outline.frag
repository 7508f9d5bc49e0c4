#version 330 core
// Outline: strokes every contour in strokeColor. A pixel is on a stroke when one of eight taps on a ring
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

const vec2 ring[8] = vec2[8](vec2(1.0, 0.0), vec2(0.7071, 0.7071), vec2(0.0, 1.0), vec2(-0.7071, 0.7071), vec2(-1.0, 0.0),
                             vec2(-0.7071, -0.7071), vec2(0.0, -1.0), vec2(0.7071, -0.7071));

void main()
{
    vec2 texel = 1.0 / max(dimensions, vec2(1.0));
    vec4 centre = texture(tex, texCoordVarying);
    float reach = weight * 0.2;
    float threshold = 2.0 / max(fineness, 1.0);
    float difference = 0.0;
    if (reach > 0.0) {
        for (int i = 0; i < 8; ++i) {
            vec4 other = texture(tex, clamp(texCoordVarying + ring[i] * reach * texel, 0.0, 1.0));
            difference = max(difference, length(other - centre) * 0.5);
        }
    }
    float stroke = smoothstep(threshold, threshold * 2.0, difference);
    fragColor = vec4(mix(centre.rgb, strokeColor.rgb, stroke), max(centre.a, stroke));
}
