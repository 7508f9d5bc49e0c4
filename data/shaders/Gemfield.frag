#version 330 core
// Gemfield: a field of faceted gems set edge to edge, light rippling across them and glowing in
// the seams between them.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float scale;
uniform float seamGlow;
uniform float ripple;
uniform float hueShift;
uniform float brightness;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 hash2(vec2 p)
{
    vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.xx + q.yz) * q.zy);
}

vec3 hue(float h) { return clamp(abs(fract(h + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0); }

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0) * scale * 2.0;
    vec2 cell = floor(uv);
    vec2 f = fract(uv);
    // The two nearest gem centres: the nearer names the gem, the gap between them is the seam.
    float d1 = 8.0, d2 = 8.0;
    vec2 best = vec2(0.0), bestOffset = vec2(0.0);
    for (int j = -1; j <= 1; j++)
    for (int i = -1; i <= 1; i++) {
        vec2 g = vec2(i, j);
        vec2 o = hash2(cell + g);
        o = 0.5 + 0.35 * (abs(fract(time * 0.05 + o) - 0.5) * 4.0 - 1.0);  // a drift without sines
        vec2 r = g + o - f;
        float d = dot(r, r);
        if (d < d1) { d2 = d1; d1 = d; best = cell + g; bestOffset = r; }
        else if (d < d2) { d2 = d; }
    }
    float seam = sqrt(d2) - sqrt(d1);
    vec2 h = hash2(best * 1.7);
    // Facets: the direction to the gem's centre tilts each face differently.
    float facet = floor((atan(bestOffset.y, bestOffset.x) + 3.1415927) / 6.2831853 * 6.0);
    float light = 0.55 + 0.45 * sin(facet * 1.7 + h.x * 6.0 + time * 0.8);
    float wave = 0.5 + 0.5 * sin(length(best) * 0.9 - time * 2.0) * ripple;
    vec3 gem = hue(hueShift + h.y * 0.35 + 0.5) * light * (0.3 + 0.7 * wave);
    gem += vec3(1.0) * pow(light, 12.0) * 0.6;
    vec3 glow = hue(hueShift + 0.12) * exp(-seam * 18.0) * seamGlow;
    vec3 col = (gem * smoothstep(0.0, 0.06, seam) + glow) * brightness * 0.8;
    fragColor = vec4(col / (1.0 + col * 0.3), 1.0);
}
