#version 330 core
// Stroke: draws a text layer with softened edges and an optional outline around its ink.
// The layer holds the ink drawn with alpha blending onto transparent black: its alpha is the
// coverage; the fill's colour is the uniform backgroundColor's. The outline takes the strongest
// coverage within `weight` pixels, sampled at `fineness` angles on two rings, and maps it through
// minThresh..maxThresh.
//
// STROKE_PASS, defined when the program is built, splits the work so that a text whose colours or
// place change is not searched again:
//   0 (the default): the layer ("tex") to the stroked picture in one step;
//   1: the layer to its strengths before any colour, (fill alpha, outline strength, 0, 1), for a
//      float target;
//   2: those strengths ("coverage") to the stroked picture with the current colours.
// Separate programs, not a uniform: the software rasteriser runs both sides of a branch.
#ifndef STROKE_PASS
#define STROKE_PASS 0
#endif
uniform sampler2D tex;
uniform sampler2D coverage;
uniform vec2 dimensions;
uniform vec4 backgroundColor;  // the fill colour with alpha 0: what soft edges fade towards
uniform vec4 strokeColor;
uniform float weight;
uniform float fineness;
uniform float edgeSoftness;
uniform float minThresh;
uniform float maxThresh;
uniform vec4 inkBox;  // optional: the ink's pixel box (left, top, right, bottom); empty means unknown
// Optional: the frame's pixel box when the layer is a piece of it placed there; the outline's reads
// stop at its edges as they would at the edges of a layer the size of the frame.
uniform vec4 frameBox;

in vec2 texCoordVarying;
out vec4 fragColor;

// The fill's alpha and the outline's strength (before the outline colour's alpha) here.
vec2 strengths(bool inFrame)
{
    float coverageHere = texture(tex, texCoordVarying).a;
    float soft = clamp(edgeSoftness, 0.0, 2.0) * 0.25;
    float fillAlpha = soft > 0.0 ? smoothstep(0.5 - soft, 0.5 + soft, coverageHere) : step(0.5, coverageHere);
    // Keep thin antialiased strokes of the glyphs from vanishing entirely.
    fillAlpha = max(fillAlpha, coverageHere * 0.5);

    float lo = min(minThresh, maxThresh);
    float hi = max(max(minThresh, maxThresh), lo + 0.001);
    float ring = 0.0;
    // About one sample per pixel of the ring's circumference, at most `fineness`.
    int steps = int(clamp(ceil(6.2831853 * weight), 4.0, clamp(fineness, 4.0, 64.0)));
    vec2 pixel = texCoordVarying * dimensions;
    bool nearInk = inkBox.z <= inkBox.x ||
                   (pixel.x > inkBox.x - weight - 1.0 && pixel.x < inkBox.z + weight + 1.0 &&
                    pixel.y > inkBox.y - weight - 1.0 && pixel.y < inkBox.w + weight + 1.0);
    // Where the fill is opaque the outline cannot show, and once the ring reaches `hi` the outline
    // is full: the search stops there, which changes nothing in the picture.
    if (weight > 0.0 && strokeColor.a > 0.0 && nearInk && coverageHere < 0.999 && fillAlpha < 1.0) {
        vec2 texel = 1.0 / max(dimensions, vec2(1.0));
        vec2 frameLo = inFrame ? (frameBox.xy + 0.5) * texel : vec2(0.0);
        vec2 frameHi = inFrame ? (frameBox.zw - 0.5) * texel : vec2(1.0);
        for (int i = 0; i < steps; ++i) {
            float angle = 6.2831853 * float(i) / float(steps);
            vec2 direction = vec2(cos(angle), sin(angle)) * texel;
            ring = max(ring, texture(tex, clamp(texCoordVarying + direction * weight, frameLo, frameHi)).a);
            ring = max(ring, texture(tex, clamp(texCoordVarying + direction * weight * 0.5, frameLo, frameHi)).a);
            if (ring >= hi) break;
        }
    }
    return vec2(fillAlpha, smoothstep(lo, hi, ring));
}

vec4 shade(vec2 s)
{
    float strokeAlpha = s.y * strokeColor.a;
    vec3 colour = mix(strokeColor.rgb, backgroundColor.rgb, s.x);
    return vec4(colour, s.x + strokeAlpha * (1.0 - s.x));
}

void main()
{
#if STROKE_PASS == 1
    fragColor = vec4(strengths(false), 0.0, 1.0);
#elif STROKE_PASS == 2
    fragColor = shade(texture(coverage, texCoordVarying).rg);
#else
    fragColor = shade(strengths(frameBox.z > frameBox.x));
#endif
}
