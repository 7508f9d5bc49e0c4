#version 330 core
// Folded veins of marble flowing like slow paint: domain-warped noise shaded as stone.
uniform sampler2D tex;
uniform float time;  // its own clock
uniform vec2 dimensions;
uniform float scale;
uniform float warp;
uniform float hueShift;
uniform float brightness;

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

float fbm(vec2 p)
{
    float v = 0.0, a = 0.5;
    for (int i = 0; i < 4; i++) { v += a * noise(p); p = p * 2.03 + vec2(1.7, 9.2); a *= 0.5; }
    return v;
}

vec3 hsv2rgb(vec3 c)
{
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

void main()
{
    vec2 p = centred() * scale;
    float t = time * 0.15;
    vec2 q = vec2(fbm(p + vec2(0.0, t)), fbm(p + vec2(5.2, 1.3) - t));
    float r = fbm(p + warp * 3.0 * q + vec2(t * 0.5, 0.0));
    float veins = abs(sin((p.x + p.y) * 2.0 + r * 12.0));
    vec3 stone = hsv2rgb(vec3(hueShift + r * 0.25, 0.45, 0.9));
    vec3 col = mix(stone * 0.25, stone, smoothstep(0.0, 0.35, veins));
    col += pow(1.0 - veins, 12.0) * 0.35;
    fragColor = vec4(col * brightness * 0.6, 1.0);
}
