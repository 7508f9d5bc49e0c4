#version 330 core
// A crystal octahedron turning in space, its facets catching coloured light; the background shows
// only while "enableBackground" is on, otherwise it stays transparent.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform int enableBackground;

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

float octa(vec3 p)
{
    p = abs(p);
    return (p.x + p.y + p.z - 1.0) * 0.57735027;
}

vec3 spin(vec3 p)
{
    p.xz = rot(time * 0.5) * p.xz;
    p.xy = rot(time * 0.3) * p.xy;
    return p;
}

void main()
{
    vec2 uv = centred();
    vec3 ro = vec3(0.0, 0.0, -3.2);
    vec3 rd = normalize(vec3(uv, 1.4));
    float t = 0.0;
    float d = 1.0;
    for (int i = 0; i < 40; i++) {
        d = octa(spin(ro + rd * t));
        if (d < 0.001 || t > 6.0) break;
        t += d;
    }
    float hit = step(d, 0.01);
    vec3 q = spin(ro + rd * t);
    vec3 n = sign(q) * 0.57735027;
    vec3 facet = palette(dot(n, vec3(0.3, 0.5, 0.7)) + time * 0.05, vec3(0.0, 0.33, 0.67));
    vec3 l = normalize(vec3(0.5, 0.8, -0.6));
    vec3 ln = normalize(spin(l));
    float light = 0.35 + 0.65 * max(dot(n, ln), 0.0);
    float inner = 0.6 + 0.4 * sin((q.x - q.y + q.z) * 10.0 + time);
    float edges = smoothstep(0.9, 0.97, max(max(abs(q.x) + abs(q.y), abs(q.y) + abs(q.z)), abs(q.z) + abs(q.x)));
    vec3 col = facet * light * inner + pow(max(dot(reflect(spin(rd), n), ln), 0.0), 24.0) + edges * 0.6;
    vec3 back = mix(vec3(0.05, 0.03, 0.1), vec3(0.15, 0.1, 0.25), texCoordVarying.y) * float(enableBackground);
    float alpha = max(hit, float(enableBackground));
    fragColor = vec4(mix(back, col, hit), alpha);
}
