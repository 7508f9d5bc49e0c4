#version 330 core
// A flight through a gyroid lattice, ray-marched, lit softly, shaded by depth and occlusion with a
// rim of the fresnel colour.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float paletteMorph;
uniform float gyroidComplexity;
uniform float surfaceDistortion;
uniform int maxSteps;
uniform float aoIntensity;
uniform vec3 fresnelColor;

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

float map(vec3 p)
{
    float s = gyroidComplexity * 2.0;
    vec3 q = p * s;
    float g = abs(dot(sin(q), cos(q.yzx))) / s - 0.03;
    g += surfaceDistortion * 0.15 * sin(p.x * 7.0 + time) * sin(p.y * 7.0 - time);
    return g * 0.7;
}

void main()
{
    vec2 uv = centred();
    vec3 ro = vec3(0.8, 0.0, time * 0.4);
    vec3 rd = normalize(vec3(rot(time * 0.1) * uv, 1.1));
    float t = 0.0;
    for (int i = 0; i < 200; i++) {
        if (i >= maxSteps) break;
        float d = map(ro + rd * t);
        if (d < 0.002 * (1.0 + t) || t > 6.0) break;
        t += d * 1.2;
    }
    vec3 p = ro + rd * t;
    vec2 e = vec2(0.003, -0.003);
    vec3 n = normalize(e.xyy * map(p + e.xyy) + e.yyx * map(p + e.yyx) + e.yxy * map(p + e.yxy) + e.xxx * map(p + e.xxx));
    float ao = clamp(map(p + n * 0.12) / 0.12, 0.0, 1.0);
    ao = mix(1.0, ao, clamp(aoIntensity * 0.5, 0.0, 1.0));
    vec3 base = mix(palette(p.z * 0.15 + 0.1, vec3(0.0, 0.15, 0.3)), palette(p.z * 0.15, vec3(0.55, 0.25, 0.1)), paletteMorph);
    float diffuse = 0.4 + 0.6 * max(dot(n, normalize(vec3(0.4, 0.7, -0.5))), 0.0);
    float specular = pow(max(dot(reflect(rd, n), normalize(vec3(0.4, 0.7, -0.5))), 0.0), 16.0);
    vec3 col = base * diffuse * ao + specular * 0.4 * ao;
    col += fresnelColor * pow(1.0 + dot(rd, n), 3.0);
    col = mix(col, vec3(0.02, 0.02, 0.05), smoothstep(3.0, 8.0, t));
    fragColor = vec4(col, 1.0);
}
