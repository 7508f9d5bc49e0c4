#version 330 core
// Fibers: a sheaf of optical fibres swaying, each carrying a pulse of coloured light to its tip.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 uv = (texCoordVarying - vec2(0.5, 1.0)) * vec2(dimensions.x / dimensions.y, 1.0);
    uv.y = -uv.y;  // 0 at the bottom, growing upwards
    vec3 col = vec3(0.0);
    for (int i = 0; i < 10; i++) {
        float k = float(i) / 10.0;
        float spread = (k - 0.5) * 1.6;
        // A fibre bends from the base outwards and sways with time.
        float x = spread * uv.y * uv.y * 1.2 + 0.05 * sin(time * 0.8 + k * 9.0) * uv.y * 3.0;
        float d = abs(uv.x - x);
        vec3 tint = 0.5 + 0.5 * cos(6.2831853 * (k + 0.1 * time * 0.1) + vec3(0.0, 2.1, 4.2));
        float q = (fract(time * 0.3 + k * 3.7) * 1.2 - uv.y) * 6.0;
        float pulse = 1.0 / (1.0 + q * q);
        col += tint * (0.0012 / (d + 0.002)) * (0.4 + 2.0 * pulse) * smoothstep(1.05, 0.0, uv.y);
    }
    fragColor = vec4(col / (1.0 + col * 0.5), 1.0);
}
