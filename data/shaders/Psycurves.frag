#version 330 core
// Two sets of curved lines, one turned by the rotation angle, beating into moire in cycling colour.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float rotationAngle;
uniform float patternDensity;
uniform vec3 colorCycle;
uniform float timeScale;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

mat2 rot(float a)
{
    float c = cos(a), s = sin(a);
    return mat2(c, -s, s, c);
}

void main()
{
    vec2 uv = centred();
    float t = time * timeScale;
    vec2 a = uv;
    vec2 b = rot(rotationAngle + 0.1 * sin(t * 0.3)) * uv;
    float wa = sin((a.y + 0.15 * sin(a.x * 4.0 + t)) * patternDensity * 3.0);
    float wb = sin((b.y + 0.15 * sin(b.x * 4.0 - t * 0.7)) * patternDensity * 3.0);
    float m = smoothstep(-0.2, 0.2, wa * wb);
    vec3 hue = 0.5 + 0.5 * cos(6.28318 * (length(uv) * 0.5 - t * 0.1) + vec3(0.0, 2.1, 4.2));
    fragColor = vec4(mix(hue * 0.15, hue, m) * colorCycle, 1.0);
}
