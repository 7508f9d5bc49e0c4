#version 330 core
// Paint: the new frame (newTex) laid as wet paint over the painting so far (baseTex): the old
// paint is dragged a pixel or two along the new picture's edges and the new colour covers it by
// how much it differs, so still parts set slowly and moving parts leave painterly trails.
uniform sampler2D newTex;
uniform sampler2D baseTex;
uniform vec2 dimensions;
uniform float time;

in vec2 texCoordVarying;
out vec4 fragColor;

float luma(vec3 c)
{
    return dot(c, vec3(0.299, 0.587, 0.114));
}

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    vec2 texel = 1.0 / dims;
    vec2 uv = texCoordVarying;
    vec4 fresh = texture(newTex, uv);
    // The brush runs along the edges: across the luma gradient of the new picture.
    vec2 gradient = vec2(luma(texture(newTex, uv + vec2(texel.x, 0.0)).rgb) - luma(texture(newTex, uv - vec2(texel.x, 0.0)).rgb),
                         luma(texture(newTex, uv + vec2(0.0, texel.y)).rgb) - luma(texture(newTex, uv - vec2(0.0, texel.y)).rgb));
    vec2 stroke = vec2(-gradient.y, gradient.x) * 2.0 * texel;
    vec4 old = texture(baseTex, uv + stroke + vec2(sin(time + uv.y * 40.0), cos(time + uv.x * 40.0)) * 0.5 * texel);
    float cover = clamp(0.12 + 1.5 * distance(fresh.rgb, old.rgb), 0.0, 0.85);
    cover = old.a <= 0.0 ? 1.0 : cover;
    // At least one 8-bit step towards the new colour, so that still paint does set fully.
    vec4 difference = fresh - old;
    vec4 change = sign(difference) * max(abs(difference) * cover, min(abs(difference), vec4(1.0 / 255.0)));
    fragColor = old + change;
}
