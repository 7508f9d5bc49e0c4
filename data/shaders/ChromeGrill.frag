#version 330 core
// Chrome Grill: a wall of polished chrome bars that reflect a sunset sky; the warp bends the bars
// into slow waves that travel across them.
//   color  tint of the reflected sky (0 cold steel to 1 warm sunset)
//   warp   how strongly the bars bend
uniform sampler2D tex;
uniform float color;
uniform float warp;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

// What a round chrome bar shows across its width (t from -1 to 1): the sky on the side turned up,
// a hard highlight, the dark ground on the side turned down, and a rim of sky again at the edge.
vec3 chrome(float t, float tilt)
{
    vec3 cold = vec3(0.6, 0.7, 0.85);
    vec3 warm = vec3(1.0, 0.55, 0.3);
    vec3 skyTint = mix(cold, warm, color);
    vec3 deep = mix(vec3(0.1, 0.14, 0.3), vec3(0.3, 0.1, 0.25), color);
    t += tilt;
    vec3 c = mix(deep, skyTint, smoothstep(-1.0, -0.35, t));
    c = mix(c, vec3(1.0, 0.98, 0.95), smoothstep(-0.35, -0.2, t) * (1.0 - smoothstep(-0.15, 0.0, t)));
    c = mix(c, vec3(0.03, 0.03, 0.04), smoothstep(-0.05, 0.1, t));
    c = mix(c, skyTint * 0.7, smoothstep(0.45, 0.9, t));
    return c;
}

void main()
{
    vec2 p = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    p.y = -p.y;
    float bend = sin(p.y * 4.0 + time * 0.8) * 0.08 * warp + sin(p.y * 9.0 - time * 1.3 + p.x * 2.0) * 0.02 * warp;
    float x = (p.x + bend) * 9.0;
    float f = fract(x) * 2.0 - 1.0;  // across one bar, -1 to 1
    // The slope of the bend tilts the reflection along the bar.
    float slope = cos(p.y * 4.0 + time * 0.8) * 0.32 * warp;
    vec3 col = chrome(f * 0.9 + p.y * 0.25, slope);
    col *= 0.55 + 0.45 * sqrt(max(1.0 - f * f, 0.0));
    col *= smoothstep(1.0, 0.9, abs(f));  // dark gaps between the bars
    fragColor = vec4(col, 1.0);
}
