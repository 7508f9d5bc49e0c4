#version 330 core
// A neon grid racing beneath and above towards a glowing horizon.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float zoom;
uniform vec3 color;
uniform float perspective;
uniform float gridSkew;
uniform float lineWobble;
uniform float fogPosition;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

float gridLines(vec2 p)
{
    vec2 g = abs(fract(p) - 0.5) / max(fwidth(p), vec2(1e-4));
    return 1.0 - clamp(min(g.x, g.y) * 0.6, 0.0, 1.0);
}

void main()
{
    vec2 uv = centred();
    float horizon = fogPosition * 0.25;
    float d = abs(uv.y - horizon) + 0.002;
    float z = 0.35 * (1.0 + abs(perspective)) / d;
    vec2 p = vec2(uv.x * z * (0.4 + gridSkew * 0.3), z + time * (2.0 + zoom * 4.0));
    p.x += sin(p.y * 0.7 + time * 2.0) * lineWobble * 12.0;
    float fog = exp(-z * 0.06 * (1.0 + fogPosition));
    vec3 col = color * gridLines(p) * fog * 1.6 + color * 0.12 * fog;
    col += vec3(1.0, 0.35, 0.75) * 0.015 / d * exp(-abs(uv.x) * 1.5);
    fragColor = vec4(col, 1.0);
}
