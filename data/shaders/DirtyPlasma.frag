#version 330 core
// DirtyPlasma: slow plasma swirling over a texture (granite by default), its grain showing through.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float speed;
uniform float redMultiplier;
uniform float greenMultiplier;
uniform float blueMultiplier;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 uv = texCoordVarying * vec2(dimensions.x / dimensions.y, 1.0);
    float t = time * speed;
    float v = sin(uv.x * 6.0 + t) + sin(uv.y * 7.0 - t * 1.3) + sin((uv.x + uv.y) * 5.0 + t * 0.7) +
              sin(length(uv - vec2(0.9, 0.5)) * 9.0 - t * 1.7);
    vec2 drift = 0.04 * vec2(sin(v + t), cos(v - t));
    vec3 grain = texture(tex, fract(texCoordVarying * 1.5 + drift)).rgb;
    vec3 plasma = 0.5 + 0.5 * cos(v * 1.6 + vec3(0.0, 2.1, 4.2));
    vec3 col = plasma * (0.45 + 0.9 * grain);
    fragColor = vec4(col * vec3(redMultiplier, greenMultiplier, blueMultiplier), 1.0);
}
