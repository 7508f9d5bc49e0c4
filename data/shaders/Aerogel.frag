#version 330 core
// Aerogel: a block of frozen blue smoke, the translucent foam of cells drifting slowly in depth
// and scattering the light that shines through it.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 hash2(vec2 p)
{
    vec3 q = fract(p.xyx * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.xx + q.yz) * q.zy);
}

// Distance to the nearest cell wall of a drifting cellular field.
float cells(vec2 p, float t)
{
    vec2 i = floor(p), f = fract(p);
    float d1 = 8.0, d2 = 8.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
            vec2 g = vec2(x, y);
            vec2 o = hash2(i + g);
            // Each cell's seed wanders on a triangle wave: slow motion without per-cell sines.
            vec2 w = abs(fract(o + t * 0.15) * 2.0 - 1.0);
            o = 0.1 + 0.8 * w * w * (3.0 - 2.0 * w);
            float d = length(g + o - f);
            if (d < d1) { d2 = d1; d1 = d; } else if (d < d2) d2 = d;
        }
    return d2 - d1;
}

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    float t = time * 0.15;
    vec3 col = vec3(0.0);
    float transmit = 1.0;
    // Four slices of foam, back to front.
    for (int k = 0; k < 3; ++k) {
        float depth = float(k);
        float scale = 3.0 + depth * 1.7;
        vec2 q = uv * scale + vec2(t * (0.4 + depth * 0.2), -t * 0.3) + depth * 7.3;
        float wall = cells(q, t * 2.0 + depth);
        float film = exp(-wall * 14.0);
        float fill = smoothstep(0.0, 0.6, wall) * 0.15;
        vec3 tint = mix(vec3(0.35, 0.6, 1.0), vec3(0.8, 0.9, 1.0), depth / 2.0);
        float density = film * 0.55 + fill;
        col += transmit * tint * density;
        transmit *= 1.0 - density * 0.35;
    }
    // Light shining through from behind the top.
    float glow = exp(-length(uv - vec2(0.2, -0.45)) * 2.2);
    col += vec3(0.45, 0.65, 1.0) * glow * transmit * 0.6;
    col = mix(vec3(0.01, 0.02, 0.05), col, 0.95);
    fragColor = vec4(1.0 - exp(-col * 1.5), 1.0);
}
