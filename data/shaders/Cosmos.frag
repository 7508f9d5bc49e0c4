#version 330 core
// Cosmos: a burning sun whose corona spreads into space, in a warped field of stars.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float u_warp;
uniform float u_sunSize;
uniform vec3 u_sunColor;
uniform float u_sunSpread;
uniform float u_starCount;
uniform float u_starScale;
uniform float u_starBrightness;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(vec2 p)
{
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    float r = length(uv);
    // Space bends around the sun.
    // Space bends around the sun, and the field turns slowly about it.
    float turn = time * 0.03;
    vec2 p = mat2(cos(turn), -sin(turn), sin(turn), cos(turn)) * uv * (1.0 + u_warp * 4.0 / (r + 0.05));
    vec3 col = vec3(0.0);
    for (int layer = 0; layer < 3; layer++) {
        float scale = (10.0 + float(layer) * 12.0) / max(u_starScale, 0.05);
        vec2 g = p * scale + float(layer) * 17.0;
        vec2 id = floor(g);
        float h = hash(id);
        float present = step(1.0 - u_starCount / 15.0 * 0.6, h);
        vec2 s = fract(g) - 0.25 - 0.5 * vec2(hash(id + 3.1), hash(id + 7.7));
        float twinkle = 0.6 + 0.4 * sin(time * (1.0 + 3.0 * h) + h * 40.0);
        col += present * twinkle * u_starBrightness * 0.03 / (dot(s, s) * 25.0 + 0.02) * mix(vec3(0.7, 0.8, 1.0), vec3(1.0, 0.85, 0.7), h);
    }
    float size = 0.02 * u_sunSize;
    float disc = smoothstep(size, size * 0.9, r);
    float corona = exp(-(r - size) / (0.06 * u_sunSpread)) * step(size, r);
    float flicker = 0.9 + 0.1 * sin(atan(uv.y, uv.x) * 12.0 + time * 2.0);
    col += u_sunColor * (disc * 1.5 + corona * flicker);
    // A faint nebula lit by the sun.
    float haze = 0.5 + 0.5 * sin(p.x * 3.0 + sin(p.y * 4.0 + time * 0.1) * 1.5);
    col += u_sunColor * 0.05 * haze * exp(-r * 1.2);
    fragColor = vec4(col / (1.0 + col * 0.35), 1.0);
}
