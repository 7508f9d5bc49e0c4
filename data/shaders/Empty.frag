#version 330 core
// Hilbert: a Hilbert curve of order 5 filling the middle square, lit by pulses of light that
// travel along it. (The Hilbert generator loads this program under the name "Empty".)
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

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

ivec2 turn(int n, ivec2 p, int rx, int ry)
{
    if (ry == 0) {
        if (rx == 1) p = ivec2(n - 1) - p;
        p = p.yx;
    }
    return p;
}

int indexOf(int n, ivec2 p)
{
    int d = 0;
    for (int s = n / 2; s > 0; s /= 2) {
        int rx = (p.x & s) > 0 ? 1 : 0;
        int ry = (p.y & s) > 0 ? 1 : 0;
        d += s * s * ((3 * rx) ^ ry);
        p = turn(n, p, rx, ry);
    }
    return d;
}

vec2 cellOf(int n, int d)
{
    ivec2 p = ivec2(0);
    int t = d;
    for (int s = 1; s < n; s *= 2) {
        int rx = 1 & (t / 2);
        int ry = 1 & (t ^ rx);
        p = turn(s, p, rx, ry);
        p += s * ivec2(rx, ry);
        t /= 4;
    }
    return vec2(p) + 0.5;
}

float segment(vec2 p, vec2 a, vec2 b)
{
    vec2 pa = p - a, ba = b - a;
    return length(pa - ba * clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0));
}

void main()
{
    const int n = 32;
    vec2 uv = centred() * 1.1 + 0.5;
    vec2 p = uv * float(n);
    ivec2 c = clamp(ivec2(floor(p)), ivec2(0), ivec2(n - 1));
    int d = indexOf(n, c);
    vec2 here = vec2(c) + 0.5;
    float dist = min(segment(p, here, cellOf(n, max(d - 1, 0))), segment(p, here, cellOf(n, min(d + 1, n * n - 1))));
    float k = float(d) / float(n * n);
    float pulse = pow(fract(k * 6.0 - time * 0.25), 10.0);
    vec3 hue = palette(k + time * 0.02, vec3(0.0, 0.33, 0.67));
    float line = smoothstep(0.14, 0.04, dist);
    vec3 col = hue * line * (0.55 + 2.5 * pulse) + hue * 0.05 / (dist + 0.2) * pulse;
    float inSquare = step(abs(uv.x - 0.5), 0.5) * step(abs(uv.y - 0.5), 0.5);
    fragColor = vec4(col * inSquare + vec3(0.01, 0.01, 0.03), 1.0);
}
