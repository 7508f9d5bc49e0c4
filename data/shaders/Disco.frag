#version 330 core
// Disco: a lit dance floor seen from above, its tiles flashing in turn between glowing seams.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float scaleX;
uniform float scaleY;
uniform float timeScale;
uniform float border;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(vec2 p)
{
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    vec2 g = uv * vec2(16.0 * scaleX + 1.0, 16.0 * scaleY + 1.0);
    vec2 id = floor(g);
    vec2 f = fract(g);
    float t = time * timeScale * 10.0;
    float h = hash(id);
    float beat = floor(t + h * 4.0);
    float on = step(0.45, hash(id + beat));
    float flash = on * (1.0 - fract(t + h * 4.0) * 0.6);
    vec3 tint = 0.5 + 0.5 * cos(6.2831853 * hash(id + beat * 1.7) + vec3(0.0, 2.1, 4.2));
    float edge = min(min(f.x, 1.0 - f.x), min(f.y, 1.0 - f.y));
    float seam = exp(-edge * (border + 1.0) * 2.0);
    vec3 col = tint * (0.08 + 0.9 * flash) * smoothstep(0.0, 0.05, edge) + vec3(0.6, 0.4, 1.0) * seam * 0.5;
    col *= 1.0 - 0.4 * dot(uv, uv);
    fragColor = vec4(col, 1.0);
}
