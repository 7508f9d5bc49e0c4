#version 330 core
// Neon: the edges of the picture as glowing tubes. A fine edge (taps glow x height apart, at
// least a pixel) makes the tube's core and a coarse one (three times as far) its halo; the tube's
// colour walks round the hue circle with time x speed and along the frame; intensity sets the
// light. The picture underneath is dimmed to a fifth.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float intensity;
uniform float speed;
uniform float glow;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 tap(vec2 at) { return texture(tex, clamp(at, 0.0, 1.0)).rgb; }

// The strongest channel's change across `step` each way, from central differences.
float edgeAt(vec2 step)
{
    vec2 uv = texCoordVarying;
    vec3 gx = tap(uv + vec2(step.x, 0.0)) - tap(uv - vec2(step.x, 0.0));
    vec3 gy = tap(uv + vec2(0.0, step.y)) - tap(uv - vec2(0.0, step.y));
    vec3 m = sqrt(gx * gx + gy * gy);
    return max(m.r, max(m.g, m.b));
}

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    float reach = max(glow * dims.y, 1.0);
    float core = edgeAt(vec2(reach) / dims);
    float halo = edgeAt(vec2(reach * 3.0) / dims);
    vec4 source = texture(tex, texCoordVarying);
    float h = fract(time * speed * 0.1 + texCoordVarying.x * 0.35 + texCoordVarying.y * 0.2);
    vec3 tube = clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
    vec3 light = tube * (core * 1.2 + halo * 0.5) * intensity + vec3(core * core * 0.5 * intensity);
    vec3 rgb = source.rgb * 0.2 + (1.0 - exp(-light * 1.5));
    fragColor = vec4(clamp(rgb, 0.0, 1.0), max(source.a, clamp(core + halo, 0.0, 1.0)));
}
