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
    // Each square turns by a fixed step more than the one inside it.
    float a0 = time * beta * 0.6;
    float step = gamma * 0.8 * alpha / 10.0 - time * beta * 0.6 * 0.5 / 10.0;
    mat2 turn = mat2(cos(step), -sin(step), sin(step), cos(step));
    vec2 r = mat2(cos(a0), -sin(a0), sin(a0), cos(a0)) * uv;
    for (int i = 0; i < 10; i++) {
        float k = float(i) / 10.0;
        if (i > 0) r = turn * r;
        float s = size * (0.04 + k * 0.5);
        vec2 q = abs(r) - vec2(s);
        float d = abs(max(q.x, q.y));
        vec3 tint = clamp(abs(fract(k + time * 0.05 + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0) * 0.9 + 0.1 + color;
        col += tint * smoothstep(0.008, 0.0, d) * (0.6 + 0.4 * k);
        col += tint * 0.002 / (d + 0.01) * 0.3;
    }
    fragColor = vec4(col, 1.0);
}
