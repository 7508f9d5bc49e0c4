#version 330 core
// GodRay: light streams from the bright parts of the frame outwards from its centre, as sun
// through mist: the light above a brightness threshold is gathered along the line to the centre
// in 16 decaying steps and added over the frame.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;

in vec2 texCoordVarying;
out vec4 fragColor;

const int STEPS = 16;

void main()
{
    vec2 uv = texCoordVarying;
    vec4 colour = texture(tex, uv);
    vec2 centre = vec2(0.5) + 0.03 * vec2(sin(time * 0.3), cos(time * 0.23));
    vec2 stepTowards = (centre - uv) * (0.6 / float(STEPS));
    vec2 at = uv;
    vec3 light = vec3(0.0);
    float weight = 1.0;
    for (int i = 0; i < STEPS; ++i) {
        at += stepTowards;
        vec3 s = texture(tex, at).rgb;
        float bright = max(dot(s, vec3(0.299, 0.587, 0.114)) - 0.55, 0.0);
        light += s * bright * weight;
        weight *= 0.9;
    }
    fragColor = vec4(min(colour.rgb + light * (1.6 / float(STEPS)), 1.0), colour.a);
}
