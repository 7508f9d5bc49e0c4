#version 330 core
// Cyber Warehouse: a slow walk down an aisle between racks of lit crates, under strip lights.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float speed;
uniform float zoom;
uniform float colorR;
uniform float colorG;
uniform float colorB;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(vec2 p)
{
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0) / zoom;
    uv.y = -uv.y;
    vec3 tint = vec3(colorR, colorG, colorB);
    float walk = time * speed * 2.0;
    // A box corridor: the nearer wall decides the depth of the point.
    vec2 a = abs(uv) + 1e-4;
    bool side = a.x * 0.8 > a.y;
    float z = side ? 0.4 / a.x : 0.5 / a.y;
    float along = z + walk;
    vec3 col;
    if (side) {
        // Racks: shelves every 0.25 up, crates every 1.0 along, some lit from within.
        float h = uv.y * z;
        vec2 cell = vec2(floor(along), floor(h * 4.0));
        vec2 f = vec2(fract(along), fract(h * 4.0));
        float lit = step(0.6, hash(cell + sign(uv.x) * 13.0));
        float frame = step(0.08, f.x) * step(f.x, 0.92) * step(0.12, f.y) * step(f.y, 0.9);
        col = mix(vec3(0.04), tint * (0.3 + 1.4 * lit), frame);
        col *= 0.7 + 0.3 * sin(cell.x * 3.0 + time);
    } else if (uv.y > 0.0) {
        // Ceiling with strip lights.
        float strip = smoothstep(0.1, 0.0, abs(uv.x * z)) * step(0.5, fract(along * 0.5));
        col = vec3(0.03) + vec3(1.0, 0.97, 0.9) * strip;
    } else {
        // Polished floor reflecting the tint.
        float lines = smoothstep(0.04, 0.0, abs(fract(along) - 0.5) - 0.45);
        col = tint * 0.12 + tint * lines * 0.4;
    }
    col *= exp(-z * 0.12);
    fragColor = vec4(col, 1.0);
}
