#version 330 core
// A low flight over glowing synth terrain towards a striped sun: the terrain is drawn as planes of
// ridge lines, front to back. Each plane is three quarters opaque, so the ridges behind glow through
// it, until the planes' cover passes alphaCutoff (1 draws every plane).
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float planeDistance;
uniform float maxPlanes;
uniform float fadeStart;
uniform float alphaCutoff;
uniform float octaveScale;
uniform float freqScale;
uniform float channelHeight;
uniform float sunScale;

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

float terrain(float x, float z)
{
    float h = 0.0, a = 1.0, f = 1.0;
    for (int i = 0; i < 3; i++) {
        h += a * noise(vec2(x * f, z * f * 0.5));
        a *= octaveScale;
        f *= freqScale;
    }
    return h * smoothstep(0.0, 1.5, abs(x)) + channelHeight * 10.0;
}

void main()
{
    vec2 uv = centred();
    float horizon = 0.08;
    vec3 sky = mix(vec3(0.9, 0.3, 0.5), vec3(0.08, 0.02, 0.2), smoothstep(horizon, 0.5, uv.y));
    vec2 s = (uv - vec2(0.0, horizon + 0.18)) * 50.0 / sunScale;
    float stripes = step(0.0, sin(s.y * 18.0 + time)) + step(0.0, s.y);
    vec3 col = mix(sky, mix(vec3(1.0, 0.2, 0.5), vec3(1.0, 0.9, 0.3), clamp(s.y * 2.0 + 0.5, 0.0, 1.0)), step(length(s), 0.5) * min(stripes, 1.0));
    float cover = 0.0;
    float phase = fract(time * 0.5);
    int planes = int(maxPlanes);
    // The highest a ridge can stand: each octave of noise stays within [0, 1]. Above that lift over
    // z (and over the horizon, where the far planes meet) no plane from this one on draws a line or
    // covers the pixel, so the sky stops looking.
    float peak = 0.0, amplitude = 1.0;
    for (int i = 0; i < 3; i++) {
        peak += abs(amplitude);
        amplitude *= octaveScale;
    }
    float lift = (peak + max(channelHeight * 10.0, 0.0)) * 0.6 - 0.7;
    for (int i = 0; i < 48; i++) {
        if (i >= planes || cover > alphaCutoff) break;
        float z = (float(i) + 1.0 - phase) * planeDistance;
        if (z > 0.0 && uv.y > max(lift / z, 0.0) + horizon + 0.006) break;
        float x = uv.x * z * 2.0;
        float y = (terrain(x, z + floor(time * 0.5) * planeDistance) * 0.6 - 0.7) / z + horizon;
        float fade = 1.0 - smoothstep(fadeStart, maxPlanes, float(i));
        float line = smoothstep(0.006, 0.0, abs(uv.y - y)) * fade;
        float below = step(uv.y, y);
        col = mix(col, vec3(0.02, 0.0, 0.05), below * (1.0 - cover));
        col += vec3(0.2, 0.9, 1.0) * line * (1.0 - cover);
        cover += (1.0 - cover) * below * 0.75;
    }
    fragColor = vec4(col, 1.0);
}
