#version 330 core
// Comicbook: black ink where the colours change across edgeWidth pixels by more than
// 1 - edgeThreshold (edgeSoftness feathers it); between the lines flat colour, desaturated by
// saturation, cut to fewer levels as posterize rises, and printed slightly off register by
// colorBleed.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float edgeThreshold;
uniform float edgeWidth;
uniform float edgeSoftness;
uniform float saturation;
uniform float posterize;
uniform float colorBleed;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 tap(vec2 at) { return texture(tex, clamp(at, 0.0, 1.0)).rgb; }

void main()
{
    vec2 uv = texCoordVarying;
    vec2 spacing = max(edgeWidth, 0.5) / max(dimensions, vec2(1.0));
    // The colour's change across and down from central differences: a full step between two
    // colours reads as 1.
    vec3 gx = tap(uv + vec2(spacing.x, 0.0)) - tap(uv - vec2(spacing.x, 0.0));
    vec3 gy = tap(uv + vec2(0.0, spacing.y)) - tap(uv - vec2(0.0, spacing.y));
    vec3 m = sqrt(gx * gx + gy * gy);
    float edge = max(m.r, max(m.g, m.b));
    float threshold = 1.0 - edgeThreshold;
    float ink = smoothstep(threshold - edgeSoftness, threshold + edgeSoftness + 1e-3, edge);

    vec4 source = texture(tex, uv);
    vec3 offset = tap(uv + vec2(3.0, 2.0) * colorBleed / max(dimensions, vec2(1.0)));
    vec3 colour = vec3(source.r, mix(source.g, offset.g, colorBleed), mix(source.b, offset.b, colorBleed));
    float luma = dot(colour, vec3(0.299, 0.587, 0.114));
    colour = mix(vec3(luma), colour, saturation);
    if (posterize > 0.0) {
        float levels = mix(16.0, 3.0, posterize);
        colour = floor(colour * (levels - 1.0) + 0.5) / (levels - 1.0);
    }
    fragColor = vec4(mix(colour, vec3(0.02), ink), max(source.a, ink));
}
