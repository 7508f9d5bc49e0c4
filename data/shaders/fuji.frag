#version 330 core
// Fuji: a snow-capped volcano under a striped setting sun, drifting clouds, and a neon grid
// running towards the mountain.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform vec2 cloud1;
uniform vec2 cloud2;
uniform float sunSize;
uniform float snowLevel;
uniform float gridDensity;
uniform float fujiSteepness;
uniform float gridAngle;
uniform float gridSquareSize;

in vec2 texCoordVarying;
out vec4 fragColor;

float cloud(vec2 uv, vec2 at)
{
    vec2 p = uv - vec2(fract(at.x + time * 0.02) * 2.4 - 1.2, 0.25 + at.y * 0.4);
    float d = length(p * vec2(0.35, 1.6)) - 0.08;
    d = min(d, length((p - vec2(0.12, 0.02)) * vec2(0.4, 1.8)) - 0.06);
    return smoothstep(0.02, -0.02, d);
}

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    uv.y = -uv.y;
    float horizon = -0.1;
    vec3 col;
    if (uv.y > horizon) {
        col = mix(vec3(1.0, 0.45, 0.35), vec3(0.15, 0.05, 0.3), clamp((uv.y - horizon) * 1.8, 0.0, 1.0));
        // The sun, cut by bands that slide down.
        vec2 sc = uv - vec2(0.0, 0.12);
        float sun = smoothstep(sunSize * 0.6, sunSize * 0.6 - 0.005, length(sc));
        float bands = step(0.25, fract(sc.y * 18.0 + time * 0.5)) + step(0.05, sc.y);
        col = mix(col, mix(vec3(1.0, 0.85, 0.2), vec3(1.0, 0.2, 0.5), 0.5 - sc.y * 2.5), sun * min(bands, 1.0));
        // The mountain.
        float peak = 0.28 - abs(uv.x) * fujiSteepness * 0.9 - 0.04 * sin(uv.x * 9.0) * abs(uv.x);
        float ridge = max(peak, 0.02 * (1.0 - abs(uv.x)));
        if (uv.y - horizon < ridge) {
            float snowLine = 0.28 * (0.7 - snowLevel * 0.4) + 0.008 * sin(uv.x * 70.0);
            float snow = step(snowLine, uv.y - horizon);
            col = mix(vec3(0.18, 0.08, 0.3) + 0.05 * uv.x, vec3(0.95, 0.9, 1.0), snow);
        }
        col = mix(col, vec3(1.0, 0.8, 0.9), cloud(uv, cloud1) * 0.8);
        col = mix(col, vec3(0.9, 0.6, 0.85), cloud(uv, cloud2 + vec2(0.5, 0.15)) * 0.7);
    } else {
        // The grid floor, running towards the horizon.
        float depth = 0.1 / (horizon - uv.y + 0.002);
        vec2 g = vec2(uv.x * depth * (0.5 + gridAngle * 0.5), depth + time * 0.6) * gridDensity * 100.0 / gridSquareSize;
        vec2 f = abs(fract(g) - 0.5);
        vec2 w = fwidth(g) * 1.5;
        float line = max(smoothstep(0.5 - w.x, 0.5, f.x), smoothstep(0.5 - w.y, 0.5, f.y));
        col = vec3(0.05, 0.0, 0.1) + vec3(1.0, 0.2, 0.8) * line * exp(-depth * 0.05);
    }
    fragColor = vec4(col, 1.0);
}
