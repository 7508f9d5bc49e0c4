#version 330 core
// Mirror: the left half reflected onto the right (mirrorXEnabled) and the top half onto the bottom
// (mirrorYEnabled); offset slides the reflected picture along each axis, folding back at the
// frame's edges so that nothing leaves the frame.
uniform sampler2D tex;
uniform int mirrorXEnabled;
uniform int mirrorYEnabled;
uniform vec2 offset;

in vec2 texCoordVarying;
out vec4 fragColor;

// 0 to 1 to 0 as x runs from 0 to 1 to 2: the frame reflected at its edges.
vec2 reflectInto(vec2 x)
{
    return 1.0 - abs(1.0 - mod(x, 2.0));
}

void main()
{
    vec2 uv = texCoordVarying;
    vec2 folded = 0.5 - abs(uv - 0.5);
    vec2 enabled = vec2(mirrorXEnabled != 0, mirrorYEnabled != 0);
    uv = mix(uv, reflectInto(folded + offset), enabled);
    fragColor = texture(tex, uv);
}
