#version 330 core
// Stellar: light rays. Each pixel gathers, over 12 steps toward center (density of the way
// there, started at a per-pixel jitter that hides the steps), the light of what it passes that is brighter than threshold, each step weighted by
// 2 x weight and fading by decay; the rays are added over the input.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float threshold;
uniform float decay;
uniform float density;
uniform float weight;
uniform vec2 center;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    const int steps = 12;
    vec2 uv = texCoordVarying;
    vec2 delta = (uv - center) * density / float(steps);
    uv -= delta * fract(sin(dot(texCoordVarying * dimensions, vec2(12.9898, 78.233))) * 43758.5453);
    float fade = 1.0;
    vec3 rays = vec3(0.0);
    for (int i = 0; i < steps; ++i) {
        uv -= delta;
        vec3 c = texture(tex, clamp(uv, 0.0, 1.0)).rgb;
        rays += max(c - threshold, 0.0) / max(1.0 - threshold, 1e-3) * fade * weight * 2.0;
        fade *= decay;
    }
    vec4 source = texture(tex, texCoordVarying);
    fragColor = vec4(min(source.rgb + rays, 1.0), max(source.a, min(max(rays.r, max(rays.g, rays.b)), 1.0)));
}
