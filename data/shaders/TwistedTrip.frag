#version 330 core
// Twister: a tunnel of bands twisting around the viewer as it rushes on.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float speed;
uniform float patternDensity;
uniform float twistAmount;
uniform float colorShift;
uniform float patternScale;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

// A cosine palette: t in turns.
vec3 palette(float t, vec3 d)
{
    return 0.5 + 0.5 * cos(6.28318 * (t + d));
}

void main()
{
    vec2 uv = centred();
    float r = length(uv);
    float a = atan(uv.y, uv.x);
    float depth = 0.4 / (r + 1e-3);
    a += twistAmount * depth * 0.5 * sin(time * 0.3);
    float t = time * speed * 0.5;
    float bands = sin(depth * patternDensity * 6.0 + t * 2.0) * sin(a * floor(6.0 * patternScale));
    vec3 col = palette(depth * 0.1 + bands * 0.2 + colorShift + t * 0.05, vec3(0.0, 0.33, 0.67));
    col *= 0.5 + 0.5 * smoothstep(-0.3, 0.3, bands);
    col *= smoothstep(0.0, 0.25, r);
    fragColor = vec4(col, 1.0);
}
