#version 330 core
// Cells of glass lenses over drifting colour: each lens refracts what lies behind it, catches a
// highlight and brightens at its rim.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float specularPower;
uniform float reflectivity;
uniform float shapeSize;
uniform float distortion;
uniform float repetitionScale;
uniform float shapeBlend;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

float hash12(vec2 p)
{
    vec3 q = fract(p.xyx * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float noise(vec2 p)
{
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash12(i), hash12(i + vec2(1, 0)), u.x), mix(hash12(i + vec2(0, 1)), hash12(i + vec2(1, 1)), u.x), u.y);
}

// A cosine palette: t in turns.
vec3 palette(float t, vec3 d)
{
    return 0.5 + 0.5 * cos(6.28318 * (t + d));
}

mat2 rot(float a)
{
    float c = cos(a), s = sin(a);
    return mat2(c, -s, s, c);
}

vec3 behind(vec2 p)
{
    float n = noise(p * 1.3 + time * 0.15);
    return palette(0.12 * p.x + 0.08 * p.y + n * 0.6 + time * 0.04, vec3(0.0, 0.33, 0.67)) * 0.7 + 0.05;
}

void main()
{
    vec2 uv = centred() * 3.0 * repetitionScale;
    vec2 cell = floor(uv + 0.5);
    vec2 q = rot(time * 0.25 + hash12(cell) * 6.28) * (uv - cell);
    float r = shapeSize * 2.4;
    vec2 b = abs(q) - vec2(r * 0.75);
    float d = mix(length(q) - r, length(max(b, 0.0)) + min(max(b.x, b.y), 0.0) - r * 0.25, shapeBlend);
    float inside = smoothstep(0.015, -0.015, d);
    float e = clamp(-d / r, 0.0, 1.0);
    float hgt = sqrt(e * (2.0 - e));
    vec3 n = normalize(vec3(-dFdx(hgt), dFdy(hgt), 0.02 * 3.0 * repetitionScale / dimensions.y * 40.0));
    vec3 col = behind(uv + n.xy * distortion * 0.35 * inside);
    col = mix(behind(uv) * 0.55, col * 1.15, inside);
    vec3 h = normalize(vec3(-0.45, 0.55, 0.7) + vec3(0.0, 0.0, 1.0));
    float specular = pow(max(dot(n, h), 0.0), specularPower) * inside;
    float fresnel = pow(1.0 - n.z, 3.0) * inside;
    col += (specular * 1.5 + fresnel * 0.6) * reflectivity * vec3(0.9, 0.95, 1.0);
    col += smoothstep(0.03, 0.0, abs(d)) * 0.25 * reflectivity;
    fragColor = vec4(col, 1.0);
}
