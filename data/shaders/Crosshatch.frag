#version 330 core
// Crosshatch: pen on paper. Up to four layers of parallel strokes, each at its own angle (the
// angles spread by hatchAngleQuadraticFactor x layer squared), are laid where the picture is darker
// than the layer's level; amount darkens the reading (more layers). hatchSharpness hardens the
// strokes' edges. The texture "rand" (tiled, its grain read as noise) wiggles the strokes by
// noiseWiggleAmount / 10 pixels and grains the paper. Edges get an outline whose ink is
// 1 - outlineStyleExponentBase ^ -(8 x edge). Paper is paperBaseColor.
uniform sampler2D tex;
uniform sampler2D rand;
uniform vec2 dimensions;
uniform float time;
uniform float amount;
uniform float outlineStyleExponentBase;
uniform float hatchAngleQuadraticFactor;
uniform float hatchSharpness;
uniform vec3 paperBaseColor;
uniform float noiseWiggleAmount;

in vec2 texCoordVarying;
out vec4 fragColor;

float luma(vec2 at) { return dot(texture(tex, clamp(at, 0.0, 1.0)).rgb, vec3(0.299, 0.587, 0.114)); }

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    vec2 pixel = texCoordVarying * dims;
    vec4 source = texture(tex, texCoordVarying);
    float darkness = clamp((1.0 - dot(source.rgb, vec3(0.299, 0.587, 0.114))) * amount, 0.0, 1.0);
    vec3 grain = texture(rand, pixel / 256.0).rgb;
    float wiggle = (grain.r - 0.45) * noiseWiggleAmount * 0.1;

    float ink = 0.0;
    for (int layer = 0; layer < 4; ++layer) {
        float level = 0.12 + 0.2 * float(layer);
        if (darkness < level) break;
        float k = float(layer);
        float angle = 0.785398 + k * 1.1 + hatchAngleQuadraticFactor * k * k * 3.0;
        vec2 across = vec2(cos(angle), sin(angle));
        float spacing = 6.0 - k;
        float d = abs(fract((dot(pixel, across) + wiggle * 3.0) / spacing) - 0.5) * spacing;
        // A stroke about 1.3 pixels wide whose edge hardens with hatchSharpness.
        float stroke = 1.0 - smoothstep(0.65 - 0.5 / max(hatchSharpness, 0.01), 0.65 + 0.5 / max(hatchSharpness, 0.01), d);
        float fadeIn = smoothstep(level, level + 0.08, darkness);
        ink = max(ink, stroke * fadeIn);
    }

    vec2 texel = 1.0 / dims;
    vec2 g = vec2(luma(texCoordVarying + vec2(texel.x, 0.0)) - luma(texCoordVarying - vec2(texel.x, 0.0)),
                  luma(texCoordVarying + vec2(0.0, texel.y)) - luma(texCoordVarying - vec2(0.0, texel.y)));
    float edge = length(g);
    float outline = 1.0 - pow(max(outlineStyleExponentBase, 1.0001), -8.0 * edge * (1.0 + wiggle * 0.2));
    ink = max(ink, clamp(outline, 0.0, 1.0));

    vec3 paper = paperBaseColor * (0.94 + 0.12 * (grain.g - 0.35));
    vec3 pen = vec3(0.12, 0.11, 0.16);
    fragColor = vec4(mix(clamp(paper, 0.0, 1.0), pen, ink), source.a);
}
