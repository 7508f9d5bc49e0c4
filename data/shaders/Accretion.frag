#version 330 core
// Accretion: a black hole seen slightly from above, its hot disk bent over and under the shadow by
// the lensing, Doppler-brightened on the side that comes towards us.
//   brightness  glow of the disk (50 to 1000, 400 a good middle)
uniform sampler2D tex;
uniform float brightness;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(vec2 p)
{
    vec3 q = fract(p.xyx * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float noise(vec2 p)
{
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}

// Disk emission at radius r and angle a (turbulent rings that orbit faster inside).
vec3 disk(float r, float a)
{
    if (r < 1.3 || r > 5.5) return vec3(0.0);
    float spin = time * 1.6 / pow(r, 1.5);
    float rings = noise(vec2(r * 6.0, (a + spin) * 3.0)) * 0.6 + noise(vec2(r * 17.0, (a + spin) * 9.0)) * 0.4;
    float falloff = smoothstep(1.3, 1.6, r) * smoothstep(5.5, 3.0, r) / (r * r);
    float heat = clamp(1.6 / r, 0.0, 1.0);
    vec3 colour = mix(vec3(1.0, 0.35, 0.08), vec3(1.0, 0.92, 0.75), heat);
    return colour * rings * falloff * 6.0;
}

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0) * 9.0;
    uv.y = -uv.y;
    float tilt = 0.22;
    float b = length(uv);
    vec3 col = vec3(0.0);
    // Stars behind, bent around the hole.
    vec2 bent = uv * (1.0 + 1.2 / max(b * b, 0.3));
    float star = pow(hash(floor(bent * 12.0)), 60.0) * 3.0;
    col += vec3(star) * smoothstep(1.1, 1.6, b);
    // The near half of the disk, flattened by the viewing angle.
    vec2 d = vec2(uv.x, uv.y / tilt);
    float rNear = length(d);
    float aNear = atan(d.y, d.x);
    float doppler = 1.0 + 0.6 * cos(aNear);
    vec3 front = disk(rNear, aNear) * doppler * step(uv.y, 0.0);
    // The far half, lifted over the shadow by the lensing: an arc above the hole.
    float lift = 2.2 / max(b, 1.0);
    vec2 e = vec2(uv.x, (uv.y - lift) / tilt);
    float rFar = length(e);
    float aFar = atan(e.y, e.x);
    vec3 back = disk(rFar, aFar) * (1.0 + 0.6 * cos(aFar)) * step(0.0, uv.y) ;
    // And the underside, bent below the shadow as a thin ring.
    vec3 under = disk(b * 1.05 + 0.2, atan(uv.y, uv.x)) * 0.35;
    float shadow = smoothstep(1.25, 1.45, b);
    col += (back + under) * shadow;
    col += front;
    // Photon ring.
    col += vec3(1.0, 0.8, 0.55) * exp(-pow((b - 1.42) * 18.0, 2.0)) * 0.8;
    col *= brightness / 400.0;
    col = 1.0 - exp(-col * 1.4);
    fragColor = vec4(pow(col, vec3(0.85)), 1.0);
}
