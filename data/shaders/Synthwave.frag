#version 330 core
// A neon sun setting behind mountains over a scrolling grid.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

void main()
{
    vec2 uv = centred();
    vec3 col = mix(vec3(0.95, 0.35, 0.55), vec3(0.1, 0.02, 0.25), smoothstep(0.0, 0.5, uv.y));
    vec2 s = uv - vec2(0.0, 0.15);
    float sun = step(length(s), 0.28) * step(0.0, sin(s.y * 60.0 - time * 2.0) + s.y * 12.0 + 1.0);
    col = mix(col, mix(vec3(1.0, 0.2, 0.55), vec3(1.0, 0.85, 0.25), clamp(s.y * 2.5 + 0.6, 0.0, 1.0)), sun);
    float ridge = 0.02 + 0.12 * abs(sin(uv.x * 3.0 + 1.0) * sin(uv.x * 7.3)) * smoothstep(0.1, 0.6, abs(uv.x));
    col = mix(col, vec3(0.05, 0.0, 0.12), step(uv.y, ridge) * step(0.0, uv.y));
    float d = max(-uv.y, 1e-3);
    vec2 g = vec2(uv.x / d, 1.0 / d + time * 2.0) * 0.5;
    vec2 w = abs(fract(g) - 0.5) / max(fwidth(g), vec2(1e-4));
    float line = 1.0 - clamp(min(w.x, w.y) * 0.7, 0.0, 1.0);
    vec3 floorCol = vec3(0.03, 0.0, 0.08) + vec3(1.0, 0.2, 0.8) * line * exp(-1.0 / d * 0.03) + vec3(0.6, 0.1, 0.5) * 0.02 / d * 0.05;
    col = mix(col, floorCol, step(uv.y, 0.0));
    fragColor = vec4(col, 1.0);
}
