#version 330 core
// Dancing Squares: a grid of squares that jump, spin and light up with their band of the spectrum.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float audio[256];

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 uv = texCoordVarying * vec2(dimensions.x / dimensions.y, 1.0) * 6.0;
    vec2 id = floor(uv);
    vec2 f = fract(uv) - 0.5;
    int band = int(mod(id.x + id.y * 11.0, 64.0)) * 2;
    float level = clamp(audio[band], 0.0, 1.0);
    float bounce = 0.5 + 0.5 * sin(time * 2.0 + id.x * 0.7 + id.y * 1.3);
    float ang = time * 0.7 + (id.x - id.y) * 0.4 + level * 3.0;
    vec2 r = mat2(cos(ang), -sin(ang), sin(ang), cos(ang)) * f;
    float size = 0.12 + 0.12 * bounce + 0.2 * level;
    vec2 q = abs(r) - vec2(size);
    float d = max(q.x, q.y);
    vec3 tint = 0.5 + 0.5 * cos(6.2831853 * (id.x * 0.08 + id.y * 0.13 + time * 0.1) + vec3(0.0, 2.0, 4.0));
    vec3 col = tint * (smoothstep(0.02, 0.0, d) * (0.5 + level) + 0.02 / (abs(d) + 0.05));
    fragColor = vec4(col * 0.8, 1.0);
}
