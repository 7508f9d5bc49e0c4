#version 330 core
// Sobel: the gradient of each colour channel from a 3 x 3 Sobel kernel whose taps are width pixels
// apart, scaled by tolerance: edges light up in the colours that change across them, flat areas
// go black. Alpha is kept.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float tolerance;
uniform float width;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 tap(vec2 offset)
{
    vec2 step = max(width, 1.0) / max(dimensions, vec2(1.0));
    return texture(tex, clamp(texCoordVarying + offset * step, 0.0, 1.0)).rgb;
}

void main()
{
    vec3 tl = tap(vec2(-1.0, -1.0)), t = tap(vec2(0.0, -1.0)), tr = tap(vec2(1.0, -1.0));
    vec3 l = tap(vec2(-1.0, 0.0)), r = tap(vec2(1.0, 0.0));
    vec3 bl = tap(vec2(-1.0, 1.0)), b = tap(vec2(0.0, 1.0)), br = tap(vec2(1.0, 1.0));
    vec3 gx = (tr + 2.0 * r + br) - (tl + 2.0 * l + bl);
    vec3 gy = (bl + 2.0 * b + br) - (tl + 2.0 * t + tr);
    vec3 magnitude = sqrt(gx * gx + gy * gy) * tolerance;
    fragColor = vec4(clamp(magnitude, 0.0, 1.0), texture(tex, texCoordVarying).a);
}
