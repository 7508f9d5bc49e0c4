#version 330 core
// Scratchy: worn film. Twelve times a second up to twelve scratches are drawn anew, each at a
// random place with a probability of amount; they run down the frame, or across it while
// direction is 1, one to three pixels wide, light or dark, their strength flickering along them.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float amount;
uniform int direction;

in vec2 texCoordVarying;
out vec4 fragColor;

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
    vec3 rgb = source.rgb;
    for (int i = 0; i < 12; ++i) {
        float id = float(i);
        if (hash(vec2(id, frame)) >= amount) continue;
        float place = hash(vec2(id + 17.0, frame + 3.0));
        // A slight slant and wobble, as a scratch drifts in the gate.
        place += (along - 0.5) * (hash(vec2(id, frame + 9.0)) - 0.5) * 0.02;
        float widthPx = 1.0 + 2.0 * hash(vec2(id + 5.0, frame));
        float distancePx = abs(across - place) * extent;
        if (distancePx > widthPx) continue;
        float flicker = 0.55 + 0.45 * sin(along * (10.0 + 30.0 * hash(vec2(id, frame + 1.0))) + id);
        float strength = (1.0 - distancePx / widthPx) * flicker;
        vec3 scratch = hash(vec2(id + 2.0, frame)) < 0.7 ? vec3(0.95, 0.93, 0.85) : vec3(0.05);
        rgb = mix(rgb, scratch, clamp(strength, 0.0, 1.0));
    }
    fragColor = vec4(rgb, source.a);
}
