#version 330 core
// Galaxy: a two-armed spiral galaxy over a field of twinkling stars, with a moon.
//   colorScale    spread of the arms' colours from the warm core outwards
//   starCount     density of the background stars
//   moonPhase     0 and 1 full moon, 0.5 new moon
//   skyBrightness brightness of the sky, the stars and the galaxy's glow
//   galaxyScale   size of the galaxy on screen
//   cameraSpeed   how fast the camera drifts and the arms turn
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float colorScale;
uniform float starCount;
uniform float moonPhase;
uniform float skyBrightness;
uniform float galaxyScale;
uniform float cameraSpeed;

in vec2 texCoordVarying;
out vec4 fragColor;

const float TAU = 6.2831853;

float hash(vec2 p)
{
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}

float noise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x),
               mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}

float fbm(vec2 p)
{
    float sum = 0.0;
    float amplitude = 0.5;
    for (int i = 0; i < 3; ++i) {
        sum += amplitude * noise(p);
        p = p * 2.03 + vec2(1.7, 9.2);
        amplitude *= 0.5;
    }
    return sum;
}

// One layer of stars: at most one star per cell, present where the cell's hash is below the density.
float stars(vec2 p, float cells, float density, float t)
{
    vec2 cell = floor(p * cells);
    vec2 local = fract(p * cells) - 0.5;
    float h = hash(cell);
    if (h > density) return 0.0;
    vec2 offset = vec2(hash(cell + 7.1), hash(cell + 3.3)) - 0.5;
    float d = length(local - offset * 0.7);
    float twinkle = 0.6 + 0.4 * sin(t * (1.0 + 3.0 * h) + h * TAU);
    return smoothstep(0.08, 0.0, d) * twinkle;
}

vec3 palette(float x)
{
    return 0.5 + 0.5 * cos(TAU * (x + vec3(0.0, 0.12, 0.3)));
}

void main()
{
    vec2 size = max(dimensions, vec2(1.0));
    // Frame buffer row 0 is the top of the picture: y grows upwards from here on.
    vec2 uv = (gl_FragCoord.xy - 0.5 * size) / size.y * vec2(1.0, -1.0);
    float drift = time * cameraSpeed;

    // The camera circles slowly and tilts the disc.
    vec2 camera = 0.08 * vec2(sin(drift * 0.11), cos(drift * 0.07));
    float roll = drift * 0.03;
    mat2 turn = mat2(cos(roll), -sin(roll), sin(roll), cos(roll));
    vec2 sky = turn * (uv + camera);

    // Background: deep blue fading to violet, with two star layers.
    vec3 color = mix(vec3(0.01, 0.015, 0.05), vec3(0.05, 0.02, 0.08), uv.y + 0.5) * skyBrightness;
    float density = 0.04 * starCount;
    float starLight = stars(sky + 10.0, 40.0, density, time * 2.0) + 0.6 * stars(sky * 1.7 + 3.0, 70.0, density, time * 3.0);
    color += vec3(0.9, 0.95, 1.0) * starLight * skyBrightness;

    // The galaxy: logarithmic spiral arms with dust, a bright core.
    vec2 p = sky / max(galaxyScale, 0.01) * vec2(1.0, 1.6);
    float r = length(p) + 1e-4;
    float a = atan(p.y, p.x);
    float spin = drift * 0.15;
    float arms = 0.5 + 0.5 * cos(2.0 * (a - 3.2 * log(r) - spin));
    float dust = fbm(vec2(a * 2.0 + log(r) * 4.0, r * 6.0) - spin * 0.5);
    float disc = exp(-r * 3.5);
    float armLight = pow(arms, 3.0) * disc * (0.6 + 0.8 * dust);
    float core = exp(-r * 14.0) * 1.5;
    vec3 armColor = mix(vec3(1.0, 0.85, 0.6), palette(0.55 + r * colorScale * 1.5), clamp(r * 4.0, 0.0, 1.0));
    color += armColor * armLight * 1.6 * skyBrightness + vec3(1.0, 0.9, 0.75) * core * skyBrightness;
    // Stars strewn along the arms.
    color += armColor * stars(p * 2.0 + 5.0, 90.0, 0.35 * arms * disc * 2.0, time * 4.0) * skyBrightness;

    // The moon, top right; a shadow disc slides across it with the phase.
    vec2 moonCenter = vec2(0.5 * size.x / size.y - 0.2, 0.3);
    float moonRadius = 0.07;
    float moonDisc = smoothstep(moonRadius, moonRadius - 0.004, length(uv - moonCenter));
    vec2 shadowCenter = moonCenter + vec2((moonPhase * 2.0 - 1.0) * 2.1 * moonRadius, 0.0);
    float shadow = smoothstep(moonRadius - 0.004, moonRadius, length(uv - shadowCenter));
    float craters = 0.85 + 0.15 * noise((uv - moonCenter) * 60.0);
    color = mix(color, vec3(0.95, 0.93, 0.85) * craters, moonDisc * shadow);
    color += vec3(0.2, 0.2, 0.25) * exp(-length(uv - moonCenter) * 20.0) * shadow * 0.3;

    fragColor = vec4(color, 1.0);
}
