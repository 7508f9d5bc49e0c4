#version 330 core
// Core: rings of shapes turning about a hot core, each ring a little behind the one inside it.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float shapeDistance;
uniform float speed;
uniform int u_count;
uniform float u_colorOffsetR;
uniform float u_colorOffsetG;
uniform float u_colorOffsetB;
uniform float u_rate;
uniform float u_rotationOffset;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    float t = time * speed;
    vec3 col = vec3(0.0);
    // Ring i turns at (1 + i x offset) times the speed: a fixed extra turn per ring.
    float stepAngle = t * u_rotationOffset * 20.0;
    mat2 turn = mat2(cos(stepAngle), -sin(stepAngle), sin(stepAngle), cos(stepAngle));
    vec2 r = mat2(cos(t), -sin(t), sin(t), cos(t)) * uv;
    vec3 offsets = vec3(u_colorOffsetR, u_colorOffsetG, u_colorOffsetB);
    for (int i = 0; i < 50; i++) {
        if (i >= u_count) break;
        float k = float(i) / float(max(u_count, 1));
        if (i > 0) r = turn * r;
        float size = 0.03 + k * 0.45 * shapeDistance;
        // A square outline at this size.
        float d = abs(max(abs(r.x), abs(r.y)) - size);
        float pulse = 0.6 + 0.8 * abs(fract(t * u_rate / 6.2831853 - k) - 0.5);
        vec3 tint = abs(fract(k + t * 0.1 + offsets / 6.2831853) - 0.5) * 2.0;
        col += tint * pulse * 0.0025 / (d + 0.003);
    }
    col += vec3(1.0, 0.8, 0.6) * 0.02 / (dot(uv, uv) + 0.01);
    fragColor = vec4(col / (1.0 + col * 0.5), 1.0);
}
