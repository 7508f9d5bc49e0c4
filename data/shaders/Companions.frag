#version 330 core
// Companions: two glowing bodies circling each other inside a warped nebula, seen through a lens
// whose focus pulls between them and the gas.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform vec2 position;
uniform float zoom;
uniform int octaves;
uniform float lacunarity;
uniform float gain;
uniform float focusPull;
uniform float brightness;
uniform float hueShift;
uniform float domainWarp;
uniform float perspective;
uniform vec4 glowColor;
uniform float saturation;
uniform float vignette;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(vec2 p)
{
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

float noise(vec2 p)
{
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}

float fbm(vec2 p)
{
    float v = 0.0, a = 0.5, norm = 0.0;
    for (int i = 0; i < 8; i++) {
        if (i >= octaves) break;
        v += a * noise(p); norm += a;
        p *= lacunarity; a *= gain * 2.5;
    }
    return v / max(norm, 1e-3);
}

vec3 hue(float h) { return clamp(abs(fract(h + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0); }

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    uv.y = -uv.y;
    vec2 centre = (position - 0.5) * vec2(dimensions.x / dimensions.y, -1.0);
    // A tilted plane: points lower on screen lie nearer.
    float w = 1.0 / (1.0 + (uv.y + 0.5) * (perspective - 1.0) * 0.5);
    vec2 p = (uv - centre) * w / zoom * 2.5;
    float t = time * 0.08;
    vec2 warp = 0.5 * vec2(sin(p.y * 1.7 + t * 3.0), cos(p.x * 1.3 - t * 2.0)) +
                0.25 * vec2(sin(p.y * 3.1 - p.x * 1.3), cos(p.x * 2.9 + p.y * 1.1));
    float gas = fbm(p * 1.3 + warp * domainWarp * 2.0 + t);
    vec3 neb = mix(hue(0.62 + hueShift) * 0.15, hue(0.85 + hueShift + gas * 0.3), smoothstep(0.35, 0.85, gas));
    // The two companions.
    float ang = time * 0.6;
    vec2 a = centre + 0.18 * zoom * vec2(cos(ang), sin(ang) * 0.6);
    vec2 b = centre - 0.12 * zoom * vec2(cos(ang), sin(ang) * 0.6);
    float ga = 0.0025 / (dot(uv - a, uv - a) + 0.0006);
    float gb = 0.0015 / (dot(uv - b, uv - b) + 0.0004);
    float focus = clamp(focusPull * 0.5, 0.0, 1.0);
    vec3 col = neb * (0.5 + 0.8 * focus) + glowColor.rgb * glowColor.a * ga * (1.5 - focus) +
               hue(0.1 + hueShift) * gb * (0.5 + focus);
    float grey = dot(col, vec3(0.299, 0.587, 0.114));
    col = mix(vec3(grey), col, saturation) * brightness;
    col *= 1.0 - vignette * smoothstep(0.3, 0.9, length(uv));
    fragColor = vec4(col / (1.0 + col * 0.3), 1.0);
}
