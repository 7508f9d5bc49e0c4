#version 330 core
// Liquid: the frame as seen through flowing water: a field of swirling waves (several octaves,
// more of them with turbulence) moves at flowSpeed and pushes the picture about by up to
// intensity x 5% of the frame.
uniform sampler2D tex;
uniform float time;
uniform float intensity;
uniform float flowSpeed;
uniform float turbulence;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 uv = texCoordVarying;
    float t = time * flowSpeed;
    vec2 flow = vec2(0.0);
    vec2 q = uv * 4.0;
    float weight = 1.0;
    for (int i = 0; i < 3; ++i) {
        flow += weight * vec2(sin(q.y * 1.7 + t + flow.y * 2.0), cos(q.x * 1.3 - t * 1.1 + flow.x * 2.0));
        q = q * 2.1 + vec2(1.7, 9.2);
        weight *= 0.45 * turbulence;
    }
    uv += flow * 0.05 * intensity;
    fragColor = texture(tex, clamp(uv, 0.0, 1.0));
}
