#version 330 core
// Diffractor: light from a row of slits spreading into interfering rainbow fringes.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float spacing;
uniform float speed;
uniform float scale;
uniform int count;
uniform float scramble;
uniform float red;
uniform float green;
uniform float blue;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0) * scale;
    vec3 wave = vec3(0.0);
    float t = time * speed * 0.2;
    // Each slit radiates three wavelengths; their sum interferes.
    for (int i = 0; i < 10; i++) {
        if (i >= count) break;
        float k = float(i) - 0.5 * float(count - 1);
        vec2 src = vec2(k * spacing * 0.3, -0.6 + scramble * 0.2 * sin(t * 0.7 + float(i) * 2.3));
        float d = length(uv - src);
        wave += cos(d * vec3(70.0, 82.0, 96.0) - t * 5.0);
    }
    wave /= float(max(count, 1));
    vec3 col = wave * wave * vec3(red, green, blue) * 1.6;
    col *= smoothstep(1.2, 0.2, length(uv + vec2(0.0, 0.6)) / max(scale, 0.1) * 0.8 + 0.1);
    fragColor = vec4(col, 1.0);
}
