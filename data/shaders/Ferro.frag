#version 330 core
// Ferro: a pool of ferrofluid raised into ranks of glossy spikes by a wandering magnet.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float scale;
uniform float warp;
uniform float detailAmount;
uniform float hueShift;
uniform float saturation;
uniform float brightness;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 hue(float h) { return clamp(abs(fract(h + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0); }

// Height of the fluid: hexagonal spikes whose height follows the magnet.
float height(vec2 p, vec2 magnet)
{
    vec2 q = p * 6.0 * scale;
    q += warp * 0.3 * vec2(sin(q.y * 0.5 + time), cos(q.x * 0.5 - time * 0.8));
    vec2 a = vec2(1.0, 1.7320508);
    vec2 h = a * 0.5;
    vec2 g1 = mod(q, a) - h;
    vec2 g2 = mod(q - h, a) - h;
    vec2 g = dot(g1, g1) < dot(g2, g2) ? g1 : g2;
    float field = exp(-dot(p - magnet, p - magnet) * 1.5);
    float spike = max(0.0, 1.0 - length(g) * 2.2);
    return spike * spike * field * (1.0 + 0.3 * detailAmount * sin(length(g) * 30.0 - time * 3.0)) + field * 0.1;
}

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    vec2 magnet = 0.35 * vec2(sin(time * 0.5), sin(time * 0.37) * 0.6);
    float e = 1.0 / dimensions.y;
    float h = height(uv, magnet);
    // The normal from the height's screen-space slopes (y grows downwards on screen).
    vec3 n = normalize(vec3(-dFdx(h), dFdy(h), 2.0 * e));
    vec3 l = normalize(vec3(0.5, 0.6, 0.7));
    float diff = max(dot(n, l), 0.0);
    float glint = pow(max(dot(reflect(-l, n), vec3(0, 0, 1)), 0.0), 40.0);
    vec3 sheen = hue(hueShift + 0.6 + h * 0.3);
    vec3 col = vec3(0.02, 0.02, 0.03) + sheen * (0.15 + 0.6 * diff) * (0.3 + h) + vec3(1.0) * glint + sheen * 0.6 * pow(1.0 - n.z, 1.5);
    float grey = dot(col, vec3(0.299, 0.587, 0.114));
    col = mix(vec3(grey), col, saturation) * brightness;
    fragColor = vec4(col, 1.0);
}
