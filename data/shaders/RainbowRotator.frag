#version 330 core
// Color Spin: rainbow bands run down the frame, frequency bands per height (of the frame's
// height), scrolling with time. Each pixel's hue is turned by its band and half of it is
// replaced by the band's colour at the pixel's brightness, so greys take colour too.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float frequency;
uniform float height;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 hueColour(float h)
{
    return clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
}

vec3 turnHue(vec3 c, float turns)
{
    // Rodrigues rotation about the grey axis.
    const vec3 k = vec3(0.57735);
    float a = turns * 6.2831853;
    return c * cos(a) + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - cos(a));
}

void main()
{
    vec4 source = texture(tex, texCoordVarying);
    float band = fract(texCoordVarying.y * frequency / max(height, 0.05) - time * 0.1);
    float luma = dot(source.rgb, vec3(0.299, 0.587, 0.114));
    vec3 spun = clamp(turnHue(source.rgb, band), 0.0, 1.0);
    vec3 rainbow = hueColour(band) * (0.15 + luma);
    fragColor = vec4(clamp(mix(spun, rainbow, 0.5), 0.0, 1.0), source.a);
}
