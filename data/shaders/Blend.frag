#version 330 core
// Blend: lays the layer "tex2" over the running result "tex" with one of fourteen modes, at
// "strength" times the layer's alpha.
uniform sampler2D tex;
uniform sampler2D tex2;
uniform vec2 dimensions;
uniform int mode;
uniform float strength;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 blendColour(vec3 b, vec3 s)
{
    vec3 lowHalf = 2.0 * b * s;
    vec3 highHalf = 1.0 - 2.0 * (1.0 - b) * (1.0 - s);
    if (mode == 0) return s;
    if (mode == 1) return b * s;
    if (mode == 2) return 1.0 - (1.0 - b) * (1.0 - s);
    if (mode == 3) return min(b, s);
    if (mode == 4) return max(b, s);
    if (mode == 5) return abs(b - s);
    if (mode == 6) return b + s - 2.0 * b * s;
    if (mode == 7) return mix(lowHalf, highHalf, step(0.5, b));
    if (mode == 8) return mix(lowHalf, highHalf, step(0.5, s));
    if (mode == 9) return (1.0 - 2.0 * s) * b * b + 2.0 * s * b;
    if (mode == 10) return min(vec3(1.0), b / max(1.0 - s, vec3(1e-5)));
    if (mode == 11) return min(vec3(1.0), b + s);
    if (mode == 12) return 1.0 - min(vec3(1.0), (1.0 - b) / max(s, vec3(1e-5)));
    if (mode == 13) return max(vec3(0.0), b + s - 1.0);
    return s;
}

void main()
{
    vec4 base = texture(tex, texCoordVarying);
    vec4 layer = texture(tex2, texCoordVarying);
    float amount = clamp(strength, 0.0, 1.0) * layer.a;
    vec3 rgb = mix(base.rgb, clamp(blendColour(base.rgb, layer.rgb), 0.0, 1.0), amount);
    fragColor = vec4(rgb, base.a + (1.0 - base.a) * amount);
}
