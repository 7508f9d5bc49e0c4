#version 330 core
// CircleBlur: a lens blur over a disc of blurRadius x the frame's height, 32 taps on a golden-angle
// spiral turned by rotation and twisted by spiral. With channelSeparation x chromaticStrength the
// red taps reach further out and the blue ones less far; highlights above threshold weigh more
// and bloom. hueShift turns the hue of the result.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float blurRadius;
uniform float channelSeparation;
uniform float threshold;
uniform float rotation;
uniform float spiral;
uniform float hueShift;
uniform float chromaticStrength;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 turnHue(vec3 c, float turns)
{
    const vec3 k = vec3(0.57735);
    float a = turns * 6.2831853;
    return c * cos(a) + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - cos(a));
}

void main()
{
    const int taps = 32;
    vec2 dims = max(dimensions, vec2(1.0));
    float radiusPx = blurRadius * dims.y;
    float split = 0.15 * channelSeparation * chromaticStrength;
    vec3 sum = vec3(0.0);
    vec3 total = vec3(0.0);
    float alpha = 0.0;
    for (int i = 0; i < taps; ++i) {
        float r = sqrt((float(i) + 0.5) / float(taps));
        float angle = float(i) * 2.39996 + rotation + spiral * r * 6.2831853;
        vec2 direction = vec2(cos(angle), sin(angle)) * r * radiusPx / dims;
        vec4 g = texture(tex, clamp(texCoordVarying + direction, 0.0, 1.0));
        float red = texture(tex, clamp(texCoordVarying + direction * (1.0 + split), 0.0, 1.0)).r;
        float blue = texture(tex, clamp(texCoordVarying + direction * (1.0 - split), 0.0, 1.0)).b;
        vec3 c = vec3(red, g.g, blue);
        vec3 w = 1.0 + max(c - threshold, 0.0) * 3.0;
        sum += c * w;
        total += w;
        alpha += g.a;
    }
    vec3 rgb = turnHue(sum / total, hueShift);
    fragColor = vec4(clamp(rgb, 0.0, 1.0), alpha / float(taps));
}
