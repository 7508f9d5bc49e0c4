#version 330 core
// Fractal: a Julia set turning slowly, its filaments lit in banded colour.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float zoom;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 z = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0) * 3.0 / zoom;
    vec2 c = vec2(-0.79, 0.15) + 0.04 * vec2(cos(time * 0.2), sin(time * 0.27));
    float n = 0.0;
    for (int i = 0; i < 64; i++) {
        z = vec2(z.x * z.x - z.y * z.y, 2.0 * z.x * z.y) + c;
        if (dot(z, z) > 16.0) break;
        n += 1.0;
    }
    // Smooth iteration count for soft bands.
    float s = n - log2(log2(max(dot(z, z), 1.0001))) + 4.0;
    vec3 col = n >= 64.0 ? vec3(0.02, 0.0, 0.05) : (0.5 + 0.5 * cos(s * 0.3 + time * 0.2 + vec3(0.0, 0.6, 1.0))) * min(s / 12.0, 1.0);
    fragColor = vec4(col, 1.0);
}
