#version 330 core
// Ranges of mountains one behind the other, fading into the sky: the crinkle, stretch, slide and
// angle shape the ridges, the two colours the peaks and the valleys.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform vec4 color;
uniform vec3 mountainColor;
uniform vec3 valleyColor;
uniform float heightScale;
uniform float yTranslate;
uniform float zDistance;
uniform float rotateX;
uniform float rotateY;
uniform float rotateZ;
uniform float rotateW;
uniform float fade;

in vec2 texCoordVarying;
out vec4 fragColor;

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

float ridge(float x, float seed)
{
    float h = 0.0, a = 0.5, f = 1.0;
    for (int i = 0; i < 5; i++) {
        h += a * (1.0 - abs(noise(vec2(x * f, seed)) * 2.0 - 1.0));
        f *= 2.0 + rotateX * 0.3;
        a *= 0.45 + rotateY * 0.1;
    }
    return h;
}

void main()
{
    vec2 uv = texCoordVarying;
    uv.y = 1.0 - uv.y;
    vec3 sky = color.rgb + vec3(0.05, 0.06, 0.12) * (1.0 - uv.y) + vec3(0.2, 0.1, 0.15) * exp(-uv.y * 4.0);
    vec3 col = sky;
    for (int i = 0; i < 5; i++) {
        float fi = float(i);
        float depth = (5.0 - fi) / 5.0 * zDistance;
        float x = uv.x * (2.0 + depth * 2.0) + time * (0.02 + rotateZ * 0.1) / (depth + 0.3) + fi * 13.7;
        float h = ridge(x + rotateW * uv.x, fi) * heightScale * 0.6 * (0.6 + 0.4 * fi / 4.0) + 0.45 - fi * 0.08 + (yTranslate - 1.0) * 0.3;
        float inside = smoothstep(h + 0.002, h - 0.002, uv.y);
        vec3 rock = mix(valleyColor * 0.25, mountainColor, smoothstep(h - 0.25, h, uv.y));
        rock = mix(rock, sky, clamp(depth * fade * 1.6, 0.0, 0.9));
        col = mix(col, rock, inside);
    }
    fragColor = vec4(col, color.a);
}
