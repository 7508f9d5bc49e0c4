#version 330 core
// A pixel dance floor: tiles flash to the spectrum (their own band each) and to a running pattern.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float audio[256];
uniform float amount;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash12(vec2 p)
{
    vec3 q = fract(p.xyx * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

vec3 hsv2rgb(vec3 c)
{
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

void main()
{
    vec2 grid = vec2(24.0, 14.0);
    vec2 p = texCoordVarying * grid;
    vec2 cell = floor(p);
    vec2 f = fract(p) - 0.5;
    float h = hash12(cell);
    int bin = int(clamp(cell.x / grid.x * 64.0, 0.0, 255.0));
    float level = clamp(audio[bin] * 1.5, 0.0, 1.0);
    float pattern = 0.5 + 0.5 * sin(time * 3.0 + h * 6.28 + cell.x * 0.4 - cell.y * 0.3);
    float rise = step(1.0 - level, 1.0 - cell.y / grid.y);
    float on = mix(pattern, max(rise, pattern * 0.3), amount);
    vec3 hue = hsv2rgb(vec3(h * 0.3 + time * 0.1 + cell.y * 0.02, 0.8, 1.0));
    float tile = smoothstep(0.5, 0.4, max(abs(f.x), abs(f.y)));
    fragColor = vec4(hue * on * tile + vec3(0.02, 0.0, 0.04), 1.0);
}
