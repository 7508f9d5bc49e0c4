#version 330 core
// Audio Pendulum: a pendulum wave. A row of brass balls hangs from a bar on threads of graded
// lengths and swings towards and away from the camera; the row drifts in and out of line and draws
// travelling snakes. Seen by a slowly orbiting camera in a hazy dark studio under one key light.
//   angles[20], lengths[20]  each pendulum's angle (radians) and thread length
//   count                    pendulums shown (4 to 20), align: 1 when they swing together
//   kickEnv, sparkle, warmth, orbit, live  envelopes of the music
//   cameraDrift, keyLight, depthOfField, haze, hueShift, brightness  the look
uniform sampler2D tex;
uniform float audio[256];
uniform float angles[20];
uniform float lengths[20];
uniform float count;
uniform float align;
uniform float kickEnv;
uniform float sparkle;
uniform float warmth;
uniform float orbit;
uniform float live;
uniform float cameraDrift;
uniform float keyLight;
uniform float depthOfField;
uniform float haze;
uniform float hueShift;
uniform float brightness;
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

float segment(vec2 p, vec2 a, vec2 b)
{
    vec2 pa = p - a, ba = b - a;
    return length(pa - ba * clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0));
}

void main()
{
    vec2 p = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    p.y = -p.y;
    int n = int(clamp(count, 4.0, 20.0));
    float yaw = 0.3 + sin(time * 0.07) * 0.25 * cameraDrift + orbit;
    float cy = cos(yaw), sy = sin(yaw);
    float camDist = 3.2;
    float focusDepth = camDist;
    vec3 warm = mix(vec3(0.75, 0.85, 1.0), vec3(1.0, 0.78, 0.5), clamp(warmth, 0.0, 1.0));
    vec3 col = mix(vec3(0.015, 0.015, 0.025), vec3(0.05, 0.04, 0.06), p.y + 0.5);
    // Key light pool on the back wall.
    col += warm * exp(-length(p - vec2(-0.4, 0.35)) * 2.5) * 0.08 * keyLight;
    float nearest = 1e9;
    vec3 ballColour = vec3(0.0);
    float ballCover = 0.0;
    float threads = 0.0;
    // The pendulum whose pivot projects nearest the pixel's column, and its neighbours: the others
    // are too far across to touch it.
    float column = p.x * camDist / (2.2 * cy - p.x * sy);
    int middle = int(floor(column / 0.12 + float(n - 1) * 0.5 + 0.5));
    for (int i = max(middle - 3, 0); i <= min(middle + 3, n - 1); ++i) {
        float x = (float(i) - float(n - 1) * 0.5) * 0.12;
        float L = lengths[i] * 0.5;
        float a = angles[i] * 0.9;
        vec3 pivot = vec3(x, 0.42, 0.0);
        vec3 ball = pivot + vec3(0.0, -L * cos(a), L * sin(a));
        // Camera orbit about the vertical axis, then a perspective divide.
        vec3 bp = vec3(ball.x * cy - ball.z * sy, ball.y, ball.x * sy + ball.z * cy + camDist);
        vec3 pp = vec3(pivot.x * cy - pivot.z * sy, pivot.y, pivot.x * sy + pivot.z * cy + camDist);
        vec2 bs = bp.xy * (2.2 / bp.z);
        vec2 ps = pp.xy * (2.2 / pp.z);
        float radius = 0.055 * (2.2 / bp.z);
        float blur = abs(bp.z - focusDepth) * 0.03 * depthOfField + 0.002;
        threads += smoothstep(0.003 + blur * 0.3, 0.0, segment(p, ps, bs)) * 0.25;
        vec2 d = (p - bs) / radius;
        float r2 = dot(d, d);
        if (r2 > (1.0 + blur / radius) * (1.0 + blur / radius)) continue;
        float cover = smoothstep(1.0 + blur / radius, 1.0 - blur / radius, sqrt(r2));
        if (cover > 0.0 && bp.z < nearest) {
            nearest = bp.z;
            vec3 normal = normalize(vec3(d, sqrt(max(1.0 - r2, 0.0))));
            vec3 lightDir = normalize(vec3(-0.6, 0.7, 0.6));
            float diffuse = max(dot(normal, lightDir), 0.0);
            float specular = pow(max(dot(reflect(-lightDir, normal), vec3(0.0, 0.0, 1.0)), 0.0), 40.0);
            vec3 brass = vec3(0.85, 0.6, 0.3);
            vec3 c = brass * (0.12 + diffuse * keyLight * 1.3) * warm + warm * specular * (0.6 + sparkle * 2.0);
            c += vec3(1.0, 0.9, 0.8) * kickEnv * 0.25 * (1.0 - normal.z);
            float fog = 1.0 - exp(-(bp.z - 2.0) * 0.35 * haze);
            ballColour = mix(c, vec3(0.06, 0.06, 0.08), fog);
            ballCover = cover;
        }
    }
    // The bar the pendulums hang from.
    float bar = smoothstep(0.01, 0.004, abs(p.y - 0.42 * 2.2 / camDist)) * step(abs(p.x), 0.75);
    col += vec3(0.35, 0.3, 0.25) * bar * keyLight;
    col += warm * threads * keyLight;
    col = mix(col, ballColour, ballCover);
    // Haze lit by the key light, brighter when the row lines up and with the sound.
    col += warm * haze * 0.05 * (0.5 + align * 0.5 + live * 0.3) * (1.0 - abs(p.y));
    col = hueRotate(col, hueShift) * brightness;
    fragColor = vec4(1.0 - exp(-col * 1.6), 1.0);
}
