#version 330 core
// Floating Sparks: embers rising from a fire below, swaying and fading as they climb.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float distancePower;
uniform float radiusMultiplier;
uniform float redMultiplier;
uniform float greenMultiplier;
uniform float blueMultiplier;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(float n)
{
    n = fract(n * 0.1031);
    n *= n + 33.33;
    return fract(n * (n + n));
}

void main()
{
    float aspect = dimensions.x / dimensions.y;
    vec2 uv = vec2(texCoordVarying.x * aspect, 1.0 - texCoordVarying.y);
    vec3 col = vec3(0.25, 0.06, 0.02) * exp(-uv.y * 4.0);
    float power = 1.0 + distancePower * 2.0;
    for (int i = 0; i < 28; i++) {
        float k = float(i);
        float life = fract(time * (0.08 + 0.1 * hash(k)) + hash(k * 3.3));
        vec2 p = vec2(hash(k * 1.7) * aspect + 0.05 * sin(time * 2.0 + k) * life, life * 1.2 - 0.1);
        float r = (0.004 + 0.006 * hash(k * 9.1)) * radiusMultiplier;
        float d = max(length(uv - p), 1e-4);
        float glow = (pow(r / d, power) * 3.0 + r * 0.02 / d) * (1.0 - life);
        col += vec3(1.0, 0.55, 0.2) * glow;
    }
    col *= vec3(redMultiplier, greenMultiplier, blueMultiplier) * vec3(1.4, 1.0, 1.0);
    fragColor = vec4(col / (1.0 + col * 0.3), 1.0);
}
