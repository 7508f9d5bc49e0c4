#version 330 core
// Scratchy: worn film. The frame is cut into twelve lanes, down the frame or, while direction is
// 1, across it; twelve times a second each lane gets a scratch with a probability of amount, at a
// random place in the lane, slightly slanted, one to three pixels wide, light or dark, its
// strength flickering along it. A pixel looks only at its own lane and the two beside it.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float amount;
uniform int direction;

in vec2 texCoordVarying;
out vec4 fragColor;

const float lanes = 12.0;

float hash(vec2 p)
{
    p = fract(p * vec2(443.897, 441.423));
    p += dot(p, p.yx + 19.19);
    return fract((p.x + p.y) * p.x);
}

void main()
{
    vec4 source = texture(tex, texCoordVarying);
    vec2 dims = max(dimensions, vec2(1.0));
    float across = direction == 1 ? texCoordVarying.y : texCoordVarying.x;
    float along = direction == 1 ? texCoordVarying.x : texCoordVarying.y;
    float extent = direction == 1 ? dims.y : dims.x;
    float frame = floor(time * 12.0);
    float lane = floor(across * lanes);
    vec3 rgb = source.rgb;
    for (int i = -1; i <= 1; ++i) {
        float id = lane + float(i);
        float present = step(hash(vec2(id, frame)), amount - 1e-4);
        float place = (id + 0.1 + 0.8 * hash(vec2(id + 17.0, frame + 3.0))) / lanes;
        place += (along - 0.5) * (hash(vec2(id, frame + 9.0)) - 0.5) * 0.02;
        float widthPx = 1.0 + 2.0 * hash(vec2(id + 5.0, frame));
        float distancePx = abs(across - place) * extent;
        float flicker = 0.55 + 0.45 * sin(along * (10.0 + 30.0 * hash(vec2(id, frame + 1.0))) + id);
        float strength = present * max(1.0 - distancePx / widthPx, 0.0) * flicker;
        vec3 scratch = hash(vec2(id + 2.0, frame)) < 0.7 ? vec3(0.95, 0.93, 0.85) : vec3(0.05);
        rgb = mix(rgb, scratch, clamp(strength, 0.0, 1.0));
    }
    fragColor = vec4(rgb, source.a);
}
