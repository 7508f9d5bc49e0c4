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

const vec2 disc[16] = vec2[16](vec2(0.1768, 0.0000), vec2(-0.2258, 0.2068), vec2(0.0346, -0.3938), vec2(0.2846, 0.3712),
                               vec2(-0.5222, -0.0924), vec2(0.4947, -0.3147), vec2(-0.1655, 0.6155), vec2(-0.3156, -0.6076),
                               vec2(0.6846, 0.2500), vec2(-0.7122, 0.2940), vec2(0.3433, -0.7337), vec2(0.2538, 0.8089),
                               vec2(-0.7648, -0.4432), vec2(0.8971, -0.1973), vec2(-0.5475, 0.7788), vec2(-0.1265, -0.9761));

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
    for (int i = 0; i < 16; ++i) {
        vec2 offset = turn * disc[i];
        // The twist is a rotation by an angle that grows with the tap's distance from the middle.
        float twist = spiral * length(disc[i]) * 6.2831853;
        offset = mat2(cos(twist), sin(twist), -sin(twist), cos(twist)) * offset;
        vec3 role = roles[i];
        vec4 c = texture(tex, texCoordVarying + offset * scale * dot(role, reach));
        vec3 w = mix(vec3(1.0), role, apart) * (1.0 + max(c.rgb - threshold, 0.0) * 3.0);
        sum += c.rgb * w;
        total += w;
        alpha += c.a;
    }
    vec3 rgb = turnHue(sum / total, hueShift);
    fragColor = vec4(clamp(rgb, 0.0, 1.0), alpha / 16.0);
}
