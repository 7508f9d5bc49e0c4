#version 330 core
// AudioSilk: a sheet of silk billowing in a breeze, lit from the side so its folds shine. Kicks
// send ripples through the cloth, the mids warm its colour and the highs sharpen the sheen.
//   scale, ripple, sheen, gust, hueShift, audioSensitivity, brightness  the look
//   kickLevel, midLevel, highLevel  envelopes of the music (0 to 1, 0.5 at the band's average)
//   time  the silk's own clock (runs at "Speed")
uniform sampler2D tex;
uniform float audio[256];
uniform float scale;
uniform float ripple;
uniform float sheen;
uniform float gust;
uniform float hueShift;
uniform float audioSensitivity;
uniform float brightness;
uniform float kickLevel;
uniform float midLevel;
uniform float highLevel;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 hueRotate(vec3 c, float h)
{
    float a = h * 6.2831853;
    vec3 k = vec3(0.57735);
    return c * cos(a) + cross(k, c) * sin(a) + k * dot(k, c) * (1.0 - cos(a));
}

// Height of the cloth: long folds bent by a slow gust, with ripples running along them.
float cloth(vec2 p)
{
    float t = time * 0.4;
    vec2 q = p;
    q.x += sin(p.y * 1.3 + t * 0.7) * 0.35 * gust;
    q.y += sin(p.x * 0.9 - t * 0.5) * 0.25 * gust;
    float h = sin(q.x * 2.0 + q.y * 0.6 + t) * 0.5;
    h += sin(q.x * 3.7 - q.y * 1.1 - t * 1.3) * 0.25;
    h += sin(q.x * 1.1 + q.y * 2.3 + t * 0.6) * 0.35;
    float wave = ripple * (0.35 + kickLevel * 0.9);
    h += sin(q.x * 9.0 + q.y * 2.0 - t * 5.0) * 0.04 * wave;
    h += sin(length(q - vec2(-1.5, 0.5)) * 14.0 - t * 8.0) * 0.03 * wave * kickLevel;
    return h;
}

void main()
{
    vec2 p = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0) * 3.0 * scale;
    float e = 0.01;
    float h = cloth(p);
    vec3 n = normalize(vec3(cloth(p - vec2(e, 0.0)) - cloth(p + vec2(e, 0.0)),
                            cloth(p - vec2(0.0, e)) - cloth(p + vec2(0.0, e)), 2.0 * e));
    vec3 lightDir = normalize(vec3(-0.5, 0.4, 0.75));
    vec3 view = vec3(0.0, 0.0, 1.0);
    float diffuse = max(dot(n, lightDir), 0.0);
    // Anisotropic sheen along the threads (the cloth's x direction).
    vec3 thread = normalize(vec3(1.0, 0.0, 0.0) - n * n.x);
    vec3 halfway = normalize(lightDir + view);
    float th = dot(thread, halfway);
    float specular = pow(sqrt(max(1.0 - th * th, 0.0)), 40.0 + highLevel * 160.0);
    float level = clamp((midLevel - 0.5) * audioSensitivity, -0.5, 0.5);
    vec3 deep = mix(vec3(0.25, 0.02, 0.12), vec3(0.45, 0.05, 0.05), level + 0.5);
    vec3 light = mix(vec3(0.95, 0.35, 0.55), vec3(1.0, 0.6, 0.3), level + 0.5);
    vec3 col = mix(deep, light, diffuse * 0.9 + h * 0.1);
    col += vec3(1.0, 0.9, 0.85) * specular * sheen * (0.4 + highLevel * 0.8);
    col *= 0.6 + 0.4 * smoothstep(-1.0, 0.8, h);
    col = hueRotate(col, hueShift) * brightness * 0.7;
    fragColor = vec4(1.0 - exp(-col * 1.5), 1.0);
}
