#version 330 core
// Floating Sparks: embers rising from a fire below, swaying and fading as they climb.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float distancePower;
uniform float radiusMultiplier;
uniform float redMultiplier;
uniform float greenMultiplier;
uniform float blueMultiplier;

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
    float aspect = dimensions.x / dimensions.y;
    vec2 uv = vec2(texCoordVarying.x * aspect, 1.0 - texCoordVarying.y);
    vec3 col = vec3(0.25, 0.06, 0.02) * exp(-uv.y * 4.0);
    // One ember per cell of a grid that scrolls upwards; a pixel sees its 3 x 3 cells.
    vec2 g = uv * 7.0 - vec2(0.0, time * 0.8);
    vec2 cell = floor(g);
    for (int j = -1; j <= 1; j++)
    for (int i = -1; i <= 1; i++) {
        vec2 id = cell + vec2(i, j);
        vec2 h = hash2(id);
        vec2 p = id + 0.5 + vec2(0.3 * sin(time * 1.5 + h.x * 6.3), 0.6 * (h.y - 0.5));
        float r = (0.03 + 0.04 * h.x) * radiusMultiplier;
        float d = max(length(g - p), 1e-3);
        // The halo ends within a cell and a half, so the cells never show their edges.
        float x = r / d;
        // x to the power 1 + 2 x "Glow", without a transcendental per ember.
        float glow = (mix(x, x * x * x, distancePower) * 3.0 + r * 0.14 / d) * smoothstep(1.4, 0.4, d) * step(0.35, h.y) * (1.0 - uv.y * 0.8);
        col += vec3(1.0, 0.55, 0.2) * glow;
    }
    col *= vec3(redMultiplier, greenMultiplier, blueMultiplier) * vec3(1.4, 1.0, 1.0);
    fragColor = vec4(col / (1.0 + col * 0.3), 1.0);
}
