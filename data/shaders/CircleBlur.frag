#version 330 core
// CircleBlur: a lens blur over a disc of blurRadius x the frame's height, sixteen taps on a
// golden-angle spiral turned by rotation and twisted by spiral. With channelSeparation x
// chromaticStrength the taps split into red ones reaching further out, green ones and blue ones
// nearer in, so colour fringes open at the rim; highlights above threshold weigh more and bloom. hueShift turns the
// hue of the result.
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

const vec2 disc[16] = vec2[16](vec2(0.0312, 0.0000), vec2(-0.0691, 0.0633), vec2(0.0137, -0.1557), vec2(0.1331, 0.1736), vec2(-0.2770, -0.0490), vec2(0.2900, -0.1845), vec2(-0.1055, 0.3923), vec2(-0.2161, -0.4160), vec2(0.4990, 0.1822), vec2(-0.5488, 0.2266), vec2(0.2781, -0.5944), vec2(0.2151, 0.6858), vec2(-0.6760, -0.3917), vec2(0.8241, -0.1812), vec2(-0.5212, 0.7414), vec2(-0.1245, -0.9607));

const vec3 roles[16] = vec3[16](vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1), vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1),
                                vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1), vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1),
                                vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1), vec3(1, 0, 0));

vec3 turnHue(vec3 c, float turns)
{
    const vec3 k = vec3(0.57735);
    float a = turns * 6.2831853;
    return c * cos(a) + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - cos(a));
}

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    vec2 scale = vec2(blurRadius * dims.y) / dims;
    mat2 turn = mat2(cos(rotation), sin(rotation), -sin(rotation), cos(rotation));
    float split = 0.2 * channelSeparation * chromaticStrength;
    // Taps take turns at reading for red (further out), green and blue (nearer in); with no
    // separation every tap counts fully for all three.
    float apart = clamp(split * 10.0, 0.0, 1.0);
    vec3 sum = vec3(0.0);
    vec3 total = vec3(0.0);
    float alpha = 0.0;
    // Tap i reads for red, green or blue by i mod 3 (red further out, blue nearer in).
    vec3 reach = 1.0 + split * vec3(1.0, 0.0, -1.0);
    // Tap i lies at (i + 0.5) / 16 of the radius, so the twist grows by the same angle from tap to
    // tap and one rotation, applied again at each tap, carries it; taps count by their radius so
    // that the disc is covered evenly.
    float turnPerTap = spiral * 6.2831853 / 16.0;
    mat2 twistStep = mat2(cos(turnPerTap), sin(turnPerTap), -sin(turnPerTap), cos(turnPerTap));
    mat2 twist = turn * mat2(cos(0.5 * turnPerTap), sin(0.5 * turnPerTap), -sin(0.5 * turnPerTap), cos(0.5 * turnPerTap));
    for (int i = 0; i < 16; ++i) {
        vec3 role = roles[i];
        vec2 offset = twist * disc[i];
        twist = twist * twistStep;
        vec4 c = texture(tex, texCoordVarying + offset * scale * dot(role, reach));
        float area = (float(i) + 0.5) / 8.0;
        vec3 w = mix(vec3(1.0), role, apart) * (1.0 + max(c.rgb - threshold, 0.0) * 3.0) * area;
        sum += c.rgb * w;
        total += w;
        alpha += c.a * area;
    }
    vec3 rgb = turnHue(sum / total, hueShift);
    fragColor = vec4(clamp(rgb, 0.0, 1.0), alpha / 16.0);
}
