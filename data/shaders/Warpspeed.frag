#version 330 core
// Stars streaking past in a hyperspace tunnel towards a glowing centre.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float speed;
uniform float twist;
uniform float tunnelDepth;
uniform float noiseScale;
uniform float contrast;
uniform float centerGlow;
uniform float brightness;
uniform vec3 bgColor;
uniform vec3 starColor;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 centred()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    return vec2(uv.x, -uv.y);
}

float hash12(vec2 p)
{
    vec3 q = fract(p.xyx * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

void main()
{
    vec2 uv = centred();
    float r = length(uv) + 1e-3;
    float a = atan(uv.y, uv.x) + twist * log(r) * 0.5;
    float lanes = floor(noiseScale * 6.0);
    float s = (a / 6.28318 + 0.5) * lanes;
    float lane = floor(s);
    float across = abs(fract(s) - 0.5) * 2.0;
    float h = hash12(vec2(lane, 1.0));
    float head = fract(h * 7.13 + time * speed * (0.2 + 0.3 * h));
    float star = log(r) - mix(-4.0, 0.6, head);
    float len = (0.3 + h) * (1.0 + tunnelDepth * 40.0);
    float streak = smoothstep(-len, 0.0, star) * step(star, 0.0) * pow(1.0 - across, contrast);
    vec3 col = bgColor + starColor * streak * head * 1.5;
    col += starColor * centerGlow * 0.04 / (r + 0.02);
    fragColor = vec4(col * brightness, 1.0);
}
