#version 330 core
// A texture smeared along a sweeping, turning motion, as if seen through a moving lens.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 uv = texCoordVarying * vec2(dimensions.x / dimensions.y, 1.0) * 1.5;
    float a = time * 0.4;
    vec2 dir = vec2(cos(a), sin(a)) * (0.004 + 0.008 * (0.5 + 0.5 * sin(time * 0.7)));
    uv += vec2(time * 0.05, time * 0.02);
    vec3 col = vec3(0.0);
    for (int i = 0; i < 12; i++) col += texture(tex, uv + dir * float(i)).rgb;
    fragColor = vec4(col / 12.0, 1.0);
}
