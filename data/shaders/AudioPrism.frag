#version 330 core
// Audio Prism: a beam of white light crosses a dark room, enters a glass prism and leaves it fanned
// out into a spectrum; each colour of the fan plays its own part of the music, the bass swells the
// beam, and everything reflects on a glossy floor through a light haze.
//   audio            the spectrum; frameDt the frame time; bassAvg the slow bass level
//   beamPower, dispersion, haze, glass, floorGloss, hueShift, audioSensitivity, brightness
uniform sampler2D tex;
uniform float audio[256];
uniform float frameDt;
uniform float bassAvg;
uniform float beamPower;
uniform float dispersion;
uniform float haze;
uniform float glass;
uniform float floorGloss;
uniform float hueShift;
uniform float audioSensitivity;
uniform float brightness;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 spectral(float t)
{
    // Red to violet.
    return clamp(vec3(1.5 - abs(t * 4.0 - 0.6) * 1.4, 1.4 - abs(t * 4.0 - 1.9) * 1.2, 1.5 - abs(t * 4.0 - 3.1) * 1.3), 0.0, 1.0);
}
vec3 hueRotate(vec3 c, float h)
{
    float a = h * 6.2831853;
    vec3 k = vec3(0.57735);
    return c * cos(a) + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - cos(a));
}
float sdTriangle(vec2 p, float r)
{
    const float k = 1.7320508;
    p.x = abs(p.x) - r;
    p.y = p.y + r / k;
    if (p.x + k * p.y > 0.0) p = vec2(p.x - k * p.y, -k * p.x - p.y) / 2.0;
    p.x -= clamp(p.x, -2.0 * r, 0.0);
    return -length(p) * sign(p.y);
}
float lineDistance(vec2 p, vec2 a, vec2 dir) { vec2 pa = p - a; return abs(pa.x * dir.y - pa.y * dir.x); }

vec3 scene(vec2 p)
{
    vec3 col = vec3(0.0);
    float bass = clamp(bassAvg * audioSensitivity, 0.0, 1.5);
    vec2 entry = vec2(-0.12, 0.0);
    // Incoming beam from the upper left.
    vec2 inDir = normalize(vec2(1.0, -0.28));
    float along = dot(p - entry, inDir);
    float dIn = lineDistance(p, entry, inDir);
    float width = 0.006 + bass * 0.01;
    if (along < 0.0) {
        col += vec3(1.0) * (exp(-dIn / width) + exp(-dIn / (width * 8.0)) * 0.15 * haze) * beamPower;
    }
    // The fan leaving the right face: twelve rays, each lit by its own band.
    vec2 exitPoint = vec2(0.12, -0.03);
    float turn = -0.35 * dispersion / 12.0;
    mat2 rotate = mat2(cos(turn), sin(turn), -sin(turn), cos(turn));
    vec2 dir = vec2(cos(-0.12 + turn * 0.5), sin(-0.12 + turn * 0.5));
    for (int i = 0; i < 12; ++i, dir = rotate * dir) {
        float t = (float(i) + 0.5) / 12.0;
        int bin = int(pow(t, 1.8) * 160.0);
        float level = clamp((audio[bin] + audio[bin + 2]) * 0.5 * audioSensitivity, 0.0, 1.5);
        float a = dot(p - exitPoint, dir);
        if (a > 0.0) {
            float d = lineDistance(p, exitPoint, dir);
            float spread = 0.004 + a * 0.02 * dispersion;
            float wide = exp(-d / (spread * 6.0));
            float narrow = wide * wide * wide;
            narrow *= narrow;  // exp(-d / spread)
            float glow = narrow * (0.3 + level * 1.5) + wide * 0.2 * haze * (0.2 + level);
            col += spectral(t) * glow * beamPower * 0.8;
        }
    }
    // Light scattered inside the glass.
    float tri = sdTriangle((p - vec2(0.0, 0.02)) * vec2(1.0, 1.0), 0.15);
    float insideGlass = smoothstep(0.003, -0.003, tri);
    col = mix(col, col * 0.4 + vec3(0.5, 0.55, 0.7) * 0.12 * glass * (0.5 + bass), insideGlass * 0.7);
    col += vec3(0.8, 0.9, 1.0) * exp(-abs(tri) * 250.0) * 0.5 * glass;
    return col;
}

void main()
{
    vec2 p = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    p.y = -p.y;
    float floorY = -0.16;
    vec3 col;
    if (p.y > floorY) {
        col = scene(p);
    } else {
        // Reflection on the floor, blurred and dimmed with distance from the mirror line.
        vec2 q = vec2(p.x, 2.0 * floorY - p.y);
        float depth = floorY - p.y;
        col = scene(q + vec2(0.0, depth * 0.05));
        col *= floorGloss * 0.45 * exp(-depth * 5.0);
        col += vec3(0.02, 0.02, 0.03);
    }
    col += vec3(0.02, 0.02, 0.035) * haze * (1.0 - abs(p.y));
    col = hueRotate(col, hueShift) * brightness;
    fragColor = vec4(1.0 - exp(-col * 1.2), 1.0);
}
