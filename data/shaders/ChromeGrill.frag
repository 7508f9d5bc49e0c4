#version 330 core
// Chrome Grill: a wall of polished chrome bars that reflect a sunset sky; the warp bends the bars
// into slow waves that travel across them.
//   color  tint of the reflected sky (0 cold steel to 1 warm sunset)
//   warp   how strongly the bars bend
uniform sampler2D tex;
uniform float color;
uniform float warp;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 sky(float y)
{
    vec3 cold = mix(vec3(0.05, 0.07, 0.12), vec3(0.8, 0.85, 0.95), smoothstep(-0.2, 0.6, y));
    vec3 warm = mix(vec3(0.15, 0.02, 0.1), vec3(1.0, 0.55, 0.25), smoothstep(-0.3, 0.3, y));
    warm = mix(warm, vec3(0.3, 0.4, 0.8), smoothstep(0.3, 1.0, y));
    vec3 c = mix(cold, warm, color);
    return c + vec3(1.0, 0.9, 0.8) * exp(-abs(y - 0.05) * 40.0) * 0.8;  // the horizon's bright line
}

void main()
{
    vec2 p = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    p.y = -p.y;
    float bend = sin(p.y * 4.0 + time * 0.8) * 0.08 * warp + sin(p.y * 9.0 - time * 1.3 + p.x * 2.0) * 0.02 * warp;
    float x = (p.x + bend) * 14.0;
    float f = fract(x) * 2.0 - 1.0;  // across one bar, -1 to 1
    float id = floor(x);
    // A round bar: its normal turns across it, so it reflects the sky from below to above.
    vec3 n = normalize(vec3(f, bend * 4.0, sqrt(max(1.0 - f * f, 0.0))));
    vec3 r = reflect(vec3(0.0, 0.0, -1.0), n);
    vec3 col = sky(r.y * 0.8 + r.x * 0.3 + p.y * 0.5 + sin(id * 1.7) * 0.05);
    col *= 0.35 + 0.65 * pow(n.z, 0.4);
    col += pow(max(dot(r, normalize(vec3(-0.3, 0.5, 0.8))), 0.0), 60.0) * 1.5;  // specular streak
    col *= smoothstep(1.0, 0.85, abs(f));  // gaps between bars
    fragColor = vec4(1.0 - exp(-col * 1.6), 1.0);
}
