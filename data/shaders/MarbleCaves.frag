#version 330 core
// A slow flight through a winding cave of veined marble above a still, reflecting pool, with
// light seeping through the stone and wisps of glow that swell with the bass.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float audio[256];
uniform float audioAmount;
uniform float speed;
uniform float twist;
uniform float offset;
uniform float steps;
uniform float detailA;
uniform float detailB;
uniform float density;
uniform float translucency;
uniform float reflection;
uniform float poolHeight;
uniform float colorSpeed;
uniform float hueShift;
uniform float wisp;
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

// A cosine palette: t in turns.
vec3 palette(float t, vec3 d)
{
    return 0.5 + 0.5 * cos(6.28318 * (t + d));
}

// A sine from a folded parabola with one refinement (within 0.001 of sin): the march evaluates six
// sines at every step of every pixel, and the built-in one costs several times more here.
float fastSin(float x)
{
    float u = fract(x * 0.15915494 + 0.5) * 2.0 - 1.0;  // x in turns, folded to [-1, 1) around 0
    float y = 4.0 * u * (1.0 - abs(u));
    return 0.225 * (y * abs(y) - y) + y;
}

// The bare parabola (within 0.06 of sin) for the veins, whose waves move the wall by 0.08 at most.
float roughSin(float x)
{
    float u = fract(x * 0.15915494 + 0.5) * 2.0 - 1.0;
    return 4.0 * u * (1.0 - abs(u));
}

float fastCos(float x)
{
    return fastSin(x + 1.5707963);
}

mat2 fastRot(float a)
{
    float c = fastCos(a), s = fastSin(a);
    return mat2(c, -s, s, c);
}

mat2 rot(float a)
{
    float c = cos(a), s = sin(a);
    return mat2(c, -s, s, c);
}

float map(vec3 p)
{
    p.xy = fastRot(p.z * 0.08 * twist) * p.xy;
    vec2 q = p.xy + vec2(fastSin(p.z * 0.3), fastCos(p.z * 0.23)) * 0.7;
    float rock = 1.5 - length(q) + 0.06 * roughSin(p.x * detailA * 0.5 + p.z) * roughSin(p.y * detailA * 0.4 - p.z * 0.7);
    rock += 0.02 * roughSin(dot(p, vec3(detailB * 0.3)));
    return min(rock, p.y + 1.0 - poolHeight);
}

vec3 marble(vec3 p, float hue)
{
    float v = sin(dot(p, vec3(1.3, 2.1, 0.7)) * density * 0.25 + 3.0 * noise(p.xz * 1.5 + p.y));
    vec3 stone = vec3(0.92, 0.9, 0.86) - 0.5 * pow(abs(v), 0.3) * vec3(0.6, 0.55, 0.5);
    return stone * (0.75 + 0.25 * palette(hue, vec3(0.0, 0.2, 0.4)));
}

void main()
{
    vec2 uv = centred();
    float bass = (audio[1] + audio[2] + audio[3] + audio[4]) * 0.25;
    float z = time * speed * 0.8;
    vec3 ro = vec3(offset * 0.08 - sin(z * 0.3) * 0.7, -cos(z * 0.23) * 0.7 * 0.3, z);
    // map() turns the cave by z * 0.08 * twist; the camera turned back by the same angle keeps its
    // place in the untwisted cave, so the flight never passes through the rock.
    ro.xy = rot(-ro.z * 0.08 * twist) * ro.xy;
    vec3 rd = normalize(vec3(uv, 1.0));
    int n = int(steps);
    float t = 0.05;
    float glow = 0.0;
    float d = 1.0, last = 1.0;
    int used = n;
    for (int i = 0; i < 120; i++) {
        if (i >= n) break;
        d = map(ro + rd * t);
        // The step is 0.9 of the distance near the rock (its veins bend the distance field) and
        // up to 1.15 of it in the open tunnel. The glow is a sum over steps, so each step's share
        // is weighted by its length against a step of 0.8: the glow keeps its brightness with
        // fewer, longer steps.
        float stride = mix(0.9, 1.15, clamp(d * 2.5 - 0.25, 0.0, 1.0));
        glow += stride * 1.25 * translucency / (d * d + 0.002);
        if (d < 0.008 || t > 12.0) {
            used = i + 1;
            break;
        }
        last = d;
        t += d * stride;
    }
    // Within a few thousandths of the rock the surface is flat at this scale, so the distance
    // shrinks by the same ratio at every step: the last steps down to 0.002 are taken at that
    // ratio without sampling the cave, adding their glow as the march would have. This runs
    // after the march, not inside it, so a block of pixels pays for it once.
    float ratio = clamp(d / last, 0.0, 0.95);
    for (int j = used; j < n && d >= 0.002 && t <= 12.0; j++) {
        t += d * 0.9;
        d *= ratio;
        glow += 1.125 * translucency / (d * d + 0.002);
    }
    vec3 p = ro + rd * t;
    float hue = time * colorSpeed * 0.01 + hueShift / 6.2832;
    vec3 col = marble(p, hue);
    float water = step(p.y + 1.0 - poolHeight, 0.01);
    col = mix(col, marble(vec3(p.x, -p.y, p.z + 0.5), hue) * 0.5 + vec3(0.02, 0.05, 0.08), water * (0.5 + reflection * 0.5));
    col *= exp(-t * 0.12);
    col += palette(hue + 0.3, vec3(0.0, 0.15, 0.3)) * glow * wisp * 0.15 * (1.0 + audioAmount * bass);
    fragColor = vec4(col * brightness, 1.0);
}
