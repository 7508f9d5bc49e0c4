#version 330 core
// A kaleidoscope of mirrored walls (their count set by the symmetry) folding light back and forth,
// with a glass sphere at the centre that bends what lies behind it.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float rotation_speed;
uniform float poly_zoom;
uniform float inner_sphere;
uniform float refr_index;
uniform int max_bounces;
uniform int poly_type;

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

void main()
{
    vec2 uv = centred() * poly_zoom;
    float r = length(uv);
    float sphere = inner_sphere * 0.5;
    float inSphere = step(r, sphere);
    uv *= mix(1.0, refr_index * (1.0 - sqrt(max(0.0, 1.0 - r * r / (sphere * sphere + 1e-4))) * 0.6 + 0.4), inSphere);
    float sides = float(poly_type * 2);
    vec2 p = uv;
    float shade = 1.0;
    for (int i = 0; i < 10; i++) {
        if (i >= max_bounces) break;
        float a = atan(p.y, p.x);
        float sector = 6.28318 / sides;
        a = abs(mod(a + time * rotation_speed * 0.3, sector) - sector * 0.5);
        p = vec2(cos(a), sin(a)) * length(p);
        p = p * 1.35 - vec2(0.6, 0.0);
        shade *= 0.93;
    }
    float d = length(p) - 0.5;
    vec3 col = palette(length(p) * 0.2 + time * 0.05, vec3(0.0, 0.25, 0.5)) * shade;
    col *= 0.5 + 0.5 * smoothstep(0.0, 0.08, abs(d));
    col += inSphere * vec3(0.3, 0.35, 0.45) * pow(r / max(sphere, 1e-3), 6.0);
    fragColor = vec4(col, 1.0);
}
