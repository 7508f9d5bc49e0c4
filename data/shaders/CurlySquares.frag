#version 330 core
// Curly: squares nested in one another, each turned a little further, curling into a spiral.
//   color is added to the rainbow of the squares; size their extent; alpha the turn between squares;
//   beta the speed of the curl; gamma the number of turns of the spiral.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform vec3 color;
uniform float size;
uniform float alpha;
uniform float beta;
uniform float gamma;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    vec3 col = vec3(0.02, 0.01, 0.04);
    for (int i = 0; i < 16; i++) {
        float k = float(i) / 16.0;
        float ang = k * gamma * 0.8 * alpha + time * beta * 0.6 * (1.0 - k * 0.5);
        vec2 r = mat2(cos(ang), -sin(ang), sin(ang), cos(ang)) * uv;
        float s = size * (0.04 + k * 0.5);
        vec2 q = abs(r) - vec2(s);
        float d = abs(max(q.x, q.y));
        vec3 tint = 0.55 + 0.45 * cos(6.2831853 * (k + time * 0.05) + vec3(0.0, 2.1, 4.2)) + color;
        col += tint * smoothstep(0.008, 0.0, d) * (0.6 + 0.4 * k);
        col += tint * 0.002 / (d + 0.01) * 0.3;
    }
    fragColor = vec4(col, 1.0);
}
