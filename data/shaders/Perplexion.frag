#version 330 core
// Closed loops of light winding around the centre and through each other: each loop passes over
// and under the others, brighter where it comes near.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float speed;
uniform float alpha;
uniform float beta;
uniform float gamma;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

// A cosine palette: t in turns.
vec3 palette(float t, vec3 d)
{
    return 0.5 + 0.5 * cos(6.28318 * (t + d));
}

void main()
{
    vec2 uv = centred();
    float r = length(uv);
    float a = atan(uv.y, uv.x);
    float t = time * speed * 0.3;
    vec3 col = vec3(0.0);
    for (int k = 0; k < 3; k++) {
        float fk = float(k);
        float lobes = 2.0 + fk + floor(beta);
        float phase = a * lobes + t * (1.0 + fk * 0.3) + fk * 2.1;
        float radius = 0.3 + 0.08 * alpha * cos(phase) * (0.5 + 0.5 * sin(t * 0.7 + fk));
        float depth = 0.5 + 0.5 * sin(phase * 0.5 * gamma + a + fk);
        float d = abs(r - radius);
        vec3 hue = palette(fk * 0.3 + a / 6.28318 + t * 0.05, vec3(0.0, 0.3, 0.6));
        col = mix(col, col * 0.35, smoothstep(0.02, 0.0, d) * depth);
        col += hue * (0.0025 / (d + 0.004)) * (0.35 + 0.65 * depth);
    }
    fragColor = vec4(1.0 - exp(-col * 1.5), 1.0);
}
