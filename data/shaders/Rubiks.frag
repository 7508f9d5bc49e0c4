#version 330 core
// A scrambled cube of coloured cubelets turning in the light.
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

float hash12(vec2 p)
{
    vec3 q = fract(p.xyx * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

mat2 rot(float a)
{
    float c = cos(a), s = sin(a);
    return mat2(c, -s, s, c);
}

vec3 spin(vec3 p)
{
    p.xz = rot(time * 0.6) * p.xz;
    p.yz = rot(0.6 + sin(time * 0.3) * 0.3) * p.yz;
    return p;
}

void main()
{
    vec2 uv = centred();
    vec3 ro = spin(vec3(0.0, 0.0, -7.5));
    vec3 rd = spin(normalize(vec3(uv, 1.6)));
    vec3 m = 1.0 / rd;
    vec3 k = abs(m) * 1.5;
    vec3 t1 = -m * ro - k, t2 = -m * ro + k;
    float tn = max(max(t1.x, t1.y), t1.z);
    float tf = min(min(t2.x, t2.y), t2.z);
    float hit = step(tn, tf) * step(0.0, tn);
    vec3 p = ro + rd * tn;
    vec3 n = -sign(rd) * step(t1.yzx, t1.xyz) * step(t1.zxy, t1.xyz);
    vec2 face = abs(n.x) > 0.5 ? p.yz : (abs(n.y) > 0.5 ? p.xz : p.xy);
    vec2 cell = floor(face + 1.5);
    vec2 f = fract(face + 1.5) - 0.5;
    float sticker = smoothstep(0.45, 0.4, max(abs(f.x), abs(f.y)));
    float pick = floor(hash12(cell + dot(n, vec3(3.0, 7.0, 11.0)) + floor(time * 0.5) * 0.37) * 6.0);
    vec3 colours[6] = vec3[](vec3(1.0), vec3(1.0, 0.85, 0.0), vec3(0.85, 0.05, 0.05), vec3(1.0, 0.45, 0.0), vec3(0.0, 0.3, 0.9), vec3(0.0, 0.65, 0.25));
    float light = 0.45 + 0.55 * max(dot(n, spin(normalize(vec3(0.4, 0.7, -0.6)))), 0.0);
    vec3 col = mix(vec3(0.03), colours[int(pick)], sticker) * light;
    vec3 back = mix(vec3(0.1, 0.1, 0.14), vec3(0.02), length(uv));
    fragColor = vec4(mix(back, col, hit), 1.0);
}
