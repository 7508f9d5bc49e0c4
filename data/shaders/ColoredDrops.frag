#version 330 core
// Colored Drops: drops of two colours falling on still water, each spreading rings that cross.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float zoom;
uniform float brightness;
uniform vec3 color1;
uniform vec3 color2;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 hash2(vec2 p)
{
    vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.xx + q.yz) * q.zy);
}

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0) * 4.0 * zoom;
    vec2 cell = floor(uv);
    vec3 col = vec3(0.0);
    for (int j = -1; j <= 1; j++)
    for (int i = -1; i <= 1; i++) {
        vec2 id = cell + vec2(i, j);
        vec2 h = hash2(id);
        float phase = fract(time * 0.5 + h.x);  // each drop restarts at its own moment
        vec2 centre = id + 0.5 + 0.4 * (h - 0.5);
        float d = length(uv - centre);
        float ring = exp(-abs(d - phase * 1.4) * 18.0) * (1.0 - phase) * (1.0 - phase);
        float inner = exp(-abs(d - phase * 0.9) * 25.0) * (1.0 - phase) * 0.5;
        col += mix(color1, color2, h.y) * (ring + inner);
    }
    vec3 water = mix(color2, color1, 0.5) * 0.08;
    fragColor = vec4(water + col * 1.3 * brightness, 1.0);
}
