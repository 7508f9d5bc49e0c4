#version 330 core
// A hypnotic spiral of two colours turning inward.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float size;
uniform vec3 mainColor;
uniform vec3 secondaryColor;
uniform float speed;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

void main()
{
    vec2 uv = centred();
    float r = length(uv);
    float a = atan(uv.y, uv.x);
    float v = sin(a * 2.0 + log(r + 1e-3) * size * 2.0 - time * speed * 3.0);
    float w = fwidth(v) + 1e-3;
    fragColor = vec4(mix(secondaryColor, mainColor, smoothstep(-w, w, v)), 1.0);
}
