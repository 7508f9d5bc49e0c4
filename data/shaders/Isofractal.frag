#version 330 core
// Isofractal: an isometric field of cubes that split into smaller cubes where a folding fractal
// says so, three levels deep, each face lit from its own side.
uniform float time;
uniform vec2 dimensions;
uniform float alpha;
uniform float beta;
uniform float gamma;
uniform float delta;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

// A cosine palette: t in turns.
vec3 palette(float t, vec3 d)
{
    return 0.5 + 0.5 * cos(6.28318 * (t + d));
}

// The hexagon cell of `p` (pointy top, unit spacing): its centre in .xy, the offset into it in .zw.
vec4 hexCell(vec2 p)
{
    const vec2 s = vec2(1.0, 1.7320508);
    vec4 c = floor(vec4(p, p - vec2(0.5, 0.8660254)) / s.xyxy) + 0.5;
    vec2 a = p - c.xy * s;
    vec2 b = p - (c.zw * s + vec2(0.5, 0.8660254));
    return dot(a, a) < dot(b, b) ? vec4(c.xy * s, a) : vec4(c.zw * s + vec2(0.5, 0.8660254), b);
}

float fold(vec2 z)
{
    float m = 0.0;
    for (int i = 0; i < 6; i++) {
        z = abs(z) / max(dot(z, z), 0.05) - vec2(0.5 + beta * 0.2, 0.6 + gamma * 0.15);
        m += exp(-alpha * length(z));
    }
    return m;
}

void main()
{
    vec2 uv = centred() * 3.0 / delta + vec2(time * 0.05, time * 0.03);
    float scale = 1.0;
    vec4 h = hexCell(uv);
    float level = 0.0;
    for (int i = 0; i < 2; i++) {
        float f = fold(h.xy * 0.12 / scale + vec2(sin(time * 0.1), cos(time * 0.13)));
        if (fract(f * 0.7) < 0.5) break;
        scale *= 2.0;
        level += 1.0;
        h = hexCell(uv * scale);
        h.xy /= scale;
    }
    float a = atan(h.z, h.w);
    float face = floor(mod(a / 2.0943951 + 0.5, 3.0));
    float shade = face < 0.5 ? 1.0 : (face < 1.5 ? 0.62 : 0.38);
    float f = fold(h.xy * 0.12 + 0.3);
    vec3 col = palette(f * 0.15 + level * 0.2 + time * 0.02, vec3(0.0, 0.2, 0.45)) * shade;
    float edge = smoothstep(0.45, 0.5, max(abs(h.z), dot(abs(h.zw), vec2(0.5, 0.8660254))));
    fragColor = vec4(col * (1.0 - 0.6 * edge), 1.0);
}
