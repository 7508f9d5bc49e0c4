#version 330 core
// Clouds: soft white clouds drifting over a blue sky, with shaded undersides.
//   time        "Speed" times the global time
//   cloudscale  size of the clouds (larger numbers give smaller clouds)
//   clouddark   shade of the undersides; cloudlight: light on the tops
//   cloudcover  how much of the sky they cover; cloudalpha: how solid they look
//   skytint     blend between a deep and a pale sky
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float cloudscale;
uniform float clouddark;
uniform float cloudlight;
uniform float cloudcover;
uniform float cloudalpha;
uniform float skytint;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(vec2 p)
{
    vec3 q = fract(p.xyx * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z) * 2.0 - 1.0;
}
float noise(vec2 p)
{
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}
const mat2 m = mat2(1.6, 1.2, -1.2, 1.6);
float fbm(vec2 p, float t, int octaves)
{
    float total = 0.0, w = 0.5;
    for (int i = 0; i < 6; ++i) {
        if (i >= octaves) break;
        total += noise(p) * w;
        p = m * p + t;
        w *= 0.5;
    }
    return total;
}

void main()
{
    vec2 uv = texCoordVarying;
    uv.y = 1.0 - uv.y;
    vec2 p = uv * vec2(dimensions.x / dimensions.y, 1.0);
    float t = time * 0.03;
    vec2 q = p * cloudscale;
    float shape = fbm(q - t, t * 0.5, 6);
    float detail = abs(fbm(q * 2.0 - t * 1.5, t, 5));
    float c = shape * 0.7 + detail * 0.3;
    float tops = fbm(q * 1.5 + vec2(0.0, 0.05) - t, t, 4);  // shading from a sample a little above
    vec3 sky = mix(vec3(0.2, 0.4, 0.6), vec3(0.45, 0.7, 0.95), uv.y);
    sky = mix(sky, vec3(0.7, 0.8, 0.9), skytint * 0.5);
    vec3 cloud = vec3(1.0) * (clouddark + cloudlight * clamp(tops + 0.5, 0.0, 1.0)) * 1.2;
    float density = clamp(cloudcover + cloudalpha * 0.1 * c * 2.0, 0.0, 1.0);
    density = smoothstep(0.1, 0.9, density * clamp(c + cloudcover + 0.3, 0.0, 1.0) * 1.5);
    vec3 col = mix(sky, clamp(cloud, 0.0, 1.0), density);
    fragColor = vec4(col, 1.0);
}
