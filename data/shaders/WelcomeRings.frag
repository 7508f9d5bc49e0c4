#version 330 core
// Glowing Rings: rings within rings that breathe outward, in one of eight palettes.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float cycles;
uniform int palette;
uniform float zoom;
uniform float ringFrequency;
uniform float glowIntensity;
uniform float glowSharpness;
uniform float speed;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

vec3 pal(float t)
{
    vec3 phases[8] = vec3[](vec3(0.26, 0.42, 0.56), vec3(0.0, 0.33, 0.67), vec3(0.0, 0.1, 0.2), vec3(0.3, 0.2, 0.2),
                            vec3(0.8, 0.9, 0.3), vec3(0.0, 0.25, 0.25), vec3(0.5, 0.2, 0.25), vec3(0.6, 0.0, 0.2));
    return 0.5 + 0.5 * cos(6.28318 * (t + phases[palette]));
}

void main()
{
    vec2 uv = centred() * 2.0;
    vec2 uv0 = uv;
    vec3 col = vec3(0.0);
    int n = int(cycles);
    for (int i = 0; i < 8; i++) {
        if (i >= n) break;
        uv = fract(uv * zoom) - 0.5;
        float d = length(uv) * exp(-length(uv0));
        vec3 c = pal(length(uv0) + float(i) * 0.4 + time * speed);
        d = abs(sin(d * ringFrequency + time * speed * 2.0)) / ringFrequency;
        col += c * pow(glowIntensity / max(d, 1e-4), glowSharpness);
    }
    fragColor = vec4(1.0 - exp(-col), 1.0);
}
