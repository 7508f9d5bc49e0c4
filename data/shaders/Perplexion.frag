#version 330 core
// Torus knots of light turning through each other in depth, drawn as glowing threads.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float speed;
uniform float alpha;
uniform float beta;
uniform float gamma;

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

mat2 rot(float a)
{
    float c = cos(a), s = sin(a);
    return mat2(c, -s, s, c);
}

vec3 knot(float s, float p, float q, float k)
{
    float r = 1.6 + 0.25 * alpha * cos(q * s);
    return vec3(r * cos(p * s), r * sin(p * s), 0.8 * sin(q * s) * (0.5 + k));
}

float segment(vec2 p, vec2 a, vec2 b)
{
    vec2 pa = p - a, ba = b - a;
    return length(pa - ba * clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0));
}

void main()
{
    vec2 uv = centred() * 5.0;
    vec3 col = vec3(0.0);
    float t = time * speed * 0.2;
    for (int k = 0; k < 2; k++) {
        float fk = float(k);
        float p = 2.0 + fk, q = 3.0 + floor(beta);
        vec3 prev = knot(0.0, p, q, fk);
        mat2 ry = rot(t * (1.0 + fk * 0.5) + fk), rx = rot(t * 0.6 * gamma);
        prev.xz = ry * prev.xz; prev.yz = rx * prev.yz;
        for (int i = 1; i <= 48; i++) {
            vec3 cur = knot(float(i) / 48.0 * 6.28318, p, q, fk);
            cur.xz = ry * cur.xz; cur.yz = rx * cur.yz;
            float d = segment(uv, prev.xy, cur.xy);
            float depth = 0.6 + 0.4 * clamp(cur.z * 0.4 + 0.5, 0.0, 1.0);
            col += palette(fk * 0.4 + float(i) / 48.0 + t * 0.1, vec3(0.0, 0.3, 0.6)) * 0.0015 / (d * d + 0.0015) * depth;
            prev = cur;
        }
    }
    fragColor = vec4(1.0 - exp(-col * 2.0), 1.0);
}
