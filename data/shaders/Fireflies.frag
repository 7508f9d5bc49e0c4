#version 330 core
// Fireflies: lights drifting and blinking over a dark meadow at dusk.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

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
    vec2 uv = texCoordVarying * vec2(dimensions.x / dimensions.y, 1.0);
    float aspect = dimensions.x / dimensions.y;
    vec3 col = mix(vec3(0.02, 0.05, 0.12), vec3(0.08, 0.06, 0.16), texCoordVarying.y);
    // Grass tops along the bottom.
    float grass = 0.82 + 0.04 * sin(uv.x * 40.0) + 0.02 * sin(uv.x * 97.0 + time * 0.5);
    col = mix(col, vec3(0.01, 0.03, 0.02), smoothstep(grass, grass + 0.01, texCoordVarying.y));
    // One firefly per cell of a 5-high grid, wandering inside its cell; a pixel sees its 3 x 3 cells.
    vec2 g = uv * 5.0;
    vec2 cell = floor(g);
    for (int j = -1; j <= 1; j++)
    for (int i = -1; i <= 1; i++) {
        vec2 id = cell + vec2(i, j);
        vec2 h = hash2(id);
        vec2 p = id + 0.5 + 0.35 * vec2(sin(time * (0.3 + 0.4 * h.x) + h.y * 6.3), cos(time * (0.25 + 0.3 * h.y) + h.x * 6.3));
        float present = step(0.3, h.y) * step(id.y, 3.5);  // none low in the grass
        float blink = smoothstep(0.2, 1.0, sin(time * (0.8 + h.x) + h.y * 20.0) + 0.3);
        vec2 d = (g - p) / 5.0;
        col += vec3(0.85, 1.0, 0.35) * present * blink * 0.00025 / (dot(d, d) + 0.00015);
    }
    fragColor = vec4(col / (1.0 + col * 0.3), 1.0);
}
