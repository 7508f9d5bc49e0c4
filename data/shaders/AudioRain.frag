#version 330 core
// Audio Rain: a night drive seen through a rainy side window. Out of focus, the city streams past
// in three layers of bokeh whose colours follow the scenery (downtown neon, the warm windows of a
// residential street, sodium lamps on the highway, tunnel strips); traffic lights glow at the
// stops, headlights sweep across the glass, lightning flashes behind the skyline. On the glass,
// drops refract the blurred city and the bigger ones slide down leaving trails. The music plays
// on the lights at once: each light glows with the spectrum bin it is tuned to and the low band
// lifts the city's glow, while the simulation's slower followers drive the rain and the kicks.
//   Simulation values: kickEnv rainDrive highLvl live speed wind dropClock offFar offMid offNear
//   offCar wDown wRes wHwy wTun sigRed sigGreen sweepX sweepAmp flash flashX blades
//   Look: rainAmount dropSize trailLength windowFog fogWipe focus bokehSize cityGlow neonMix
//   traffic streetlights interiorGlow colorTemp saturation hueShift vignette grain direction
//   kickPunch brightness
uniform sampler2D tex;
uniform float audio[256];
uniform float kickEnv;
uniform float rainDrive;
uniform float highLvl;
uniform float live;
uniform float speed;
uniform float wind;
uniform float dropClock;
uniform float offFar;
uniform float offMid;
uniform float offNear;
uniform float offCar;
uniform float wDown;
uniform float wRes;
uniform float wHwy;
uniform float wTun;
uniform float sigRed;
uniform float sigGreen;
uniform float sweepX;
uniform float sweepAmp;
uniform float flash;
uniform float flashX;
uniform float rainAmount;
uniform float dropSize;
uniform float trailLength;
uniform float windowFog;
uniform float fogWipe;
uniform float focus;
uniform float bokehSize;
uniform float blades;
uniform float cityGlow;
uniform float neonMix;
uniform float traffic;
uniform float streetlights;
uniform float interiorGlow;
uniform float colorTemp;
uniform float saturation;
uniform float hueShift;
uniform float vignette;
uniform float grain;
uniform float direction;
uniform float kickPunch;
uniform float brightness;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash1(vec2 p)
{
    vec3 q = fract(p.xyx * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
vec2 hash2(vec2 p)
{
    vec3 q = fract(p.xyx * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.xx + q.yz) * q.zy);
}
vec3 hue(float h) { return clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0); }

// The mean of the spectrum bins [first, first + 8): zeros without a source.
float band(int first)
{
    float sum = 0.0;
    for (int k = 0; k < 8; ++k) sum += audio[first + k];
    return sum / 8.0;
}

float lows;  // band(0) of this frame, set first thing in main

// An aperture-shaped disc: a rounded polygon of `blades` sides, softened by the focus. The side
// count enters through cos(n a), taken as the real part of the n-th power of the unit direction.
float bokeh(vec2 d, float r, float soft)
{
    float len = length(d);
    // cos(n a) from cos a by the Chebyshev recurrence, for the whole and the next side count.
    float c = d.x / max(len, 1e-6);
    float t2 = 2.0 * c * c - 1.0;
    float t3 = 2.0 * c * t2 - c;
    float t4 = 2.0 * c * t3 - t2;
    float t5 = 2.0 * c * t4 - t3;
    float t6 = 2.0 * c * t5 - t4;
    float t7 = 2.0 * c * t6 - t5;
    float t8 = 2.0 * c * t7 - t6;
    float n = clamp(blades, 4.0, 8.0);
    float whole = floor(n);
    float below = whole < 4.5 ? t4 : whole < 5.5 ? t5 : whole < 6.5 ? t6 : whole < 7.5 ? t7 : t8;
    float above = whole < 4.5 ? t5 : whole < 5.5 ? t6 : whole < 6.5 ? t7 : t8;
    float edge = mix(below, above, n - whole);
    float rr = len / (r * (1.0 - 0.015 * (1.0 - edge)));
    return smoothstep(1.0, 1.0 - soft, rr) * (0.75 + 0.25 * smoothstep(0.6, 1.0, rr));
}

// One layer of lights scrolling past at `offset`: their colour mixes the four kinds of scenery.
vec3 lightLayer(vec2 p, float offset, float cell, float r, float soft, float seed)
{
    vec3 col = vec3(0.0);
    float dir = direction > 0.5 ? -1.0 : 1.0;
    vec2 q = vec2(p.x + offset * dir, p.y) / cell;
    float x0 = floor(q.x);
    // Scenery palettes; the neon hue is the light's own.
    vec3 window = vec3(1.0, 0.7, 0.4) * interiorGlow * 2.0;
    vec3 sodium = vec3(1.0, 0.55, 0.15) * streetlights;
    vec3 tunnel = vec3(1.0, 0.6, 0.25) * 1.2;
    vec3 shared = window * wRes + sodium * wHwy + tunnel * wTun;
    float share = 0.35 + 0.5 * (wDown + wHwy * streetlights * 0.5);
    // Two lights per cell in this cell and its neighbours: six candidates, one of which is near.
    float best = 1e9;
    vec2 bestOffset = vec2(0.0);
    float bestPick = 1.0;
    float bestGain = 0.0;
    int bestBin = 0;
    for (int i = 0; i < 6; ++i) {
        vec2 id = vec2(x0 + float(i / 2 - 1), float(i - (i / 2) * 2));
        vec2 h = hash2(id + seed);
        vec2 centre = vec2(id.x + h.x, mix((h.y - 0.5) * 0.9 + 0.05, 0.4, step(0.5, wTun) * wTun));
        vec2 offsetToLight = (q - centre) * cell;
        float d2 = dot(offsetToLight, offsetToLight);
        if (d2 < best) {
            best = d2;
            bestOffset = offsetToLight;
            bestPick = fract(h.x * 7.13 + h.y * 3.71);
            bestGain = 0.6 + 0.4 * h.y;
            bestBin = int(fract(h.x * 13.7 + h.y * 5.1) * 64.0);
        }
    }
    if (best < r * r * 1.6 && bestPick < share) {
        vec3 neon = hue(fract(bestPick * 3.0)) * neonMix + vec3(0.9, 0.9, 1.0) * (1.0 - neonMix) * 0.5;
        // Every light swells with the bass and each also with its own bin.
        float beat = clamp(lows + 2.0 * audio[bestBin], 0.0, 1.5);
        col = (neon * wDown + shared) * bokeh(bestOffset, r, soft) * bestGain * (1.0 + 1.6 * beat);
    }
    return col * cityGlow;
}

vec3 city(vec2 p)
{
    float soft = mix(0.15, 0.6, 1.0 - focus);
    float size = bokehSize;
    vec3 col = mix(vec3(0.02, 0.02, 0.04), vec3(0.05, 0.04, 0.08), smoothstep(-0.5, 0.5, p.y));
    // Light of the city on the low clouds and the wet road below.
    vec3 ambient = vec3(0.35, 0.15, 0.3) * wDown + vec3(0.3, 0.2, 0.1) * wRes + vec3(0.4, 0.22, 0.06) * wHwy + vec3(0.45, 0.25, 0.08) * wTun;
    col += ambient * cityGlow * (1.0 + 2.5 * lows) * (0.25 * smoothstep(0.0, 0.6, p.y) + 0.3 * exp(-abs(p.y + 0.05) * 5.0));
    col += ambient * 0.15 * smoothstep(-0.2, -0.5, p.y);
    // Rain falling outside, slanted by the wind: faint streaks that thicken with the drive.
    vec2 streak = vec2(p.x * 60.0 + p.y * 60.0 * (0.2 + wind * 0.3), p.y * 3.0 + dropClock * 40.0);
    vec2 lane = hash2(vec2(floor(streak.x), 3.7));
    float fall = step(0.92, lane.x) * smoothstep(0.3, 0.0, abs(fract(streak.y + lane.y) - 0.5));
    col += vec3(0.5, 0.55, 0.7) * fall * 0.12 * rainAmount * (0.4 + rainDrive);
    col += vec3(0.1, 0.06, 0.12) * wDown * exp(-abs(p.y - 0.1) * 3.0) * cityGlow;
    col += vec3(0.25, 0.12, 0.03) * wTun * exp(-abs(p.y - 0.4) * 4.0);
    col += lightLayer(p, offFar * 2.0, 0.12, 0.018 * size, soft, 1.0) * 0.6;
    col += lightLayer(p, offMid, 0.3, 0.045 * size, soft, 7.0);
    col += lightLayer(p, offNear * 0.25, 0.7, 0.1 * size, soft * 1.3, 13.0) * 0.7;
    // Traffic: tail lights ahead and the car's own reflections.
    float tailX = fract(offCar * 0.05) * 2.4 - 1.2;
    col += vec3(1.0, 0.05, 0.04) * bokeh(p - vec2(tailX, -0.22), 0.05 * size, soft) * traffic * 0.8;
    col += vec3(1.0, 0.05, 0.04) * bokeh(p - vec2(tailX + 0.12, -0.22), 0.05 * size, soft) * traffic * 0.8;
    // Traffic lights.
    col += vec3(1.0, 0.08, 0.05) * bokeh(p - vec2(0.45, 0.3), 0.07 * size, soft) * sigRed * 1.5;
    col += vec3(0.1, 1.0, 0.5) * bokeh(p - vec2(0.45, 0.16), 0.07 * size, soft) * sigGreen * 1.5;
    // Headlight sweep across the glass.
    col += vec3(1.0, 0.95, 0.85) * exp(-pow((p.x - sweepX) * 3.0, 2.0)) * exp(-abs(p.y + 0.1) * 2.0) * sweepAmp * (0.6 + kickEnv * kickPunch);
    // Lightning behind the skyline.
    col += vec3(0.7, 0.75, 1.0) * flash * exp(-abs(p.x - flashX) * 1.5) * smoothstep(-0.2, 0.6, p.y) * 1.5;
    return col;
}

void main()
{
    lows = band(0);
    float aspect = dimensions.x / dimensions.y;
    vec2 uv = texCoordVarying;
    vec2 p = (uv - 0.5) * vec2(aspect, 1.0);
    p.y = -p.y;
    // Drops on the glass: a static layer and sliding drops with trails.
    vec2 refract = vec2(0.0);
    float wet = 0.0;
    float rim = 0.0;
    float glint = 0.0;
    float density = clamp(rainAmount * (0.5 + rainDrive), 0.0, 2.5);
    float tilt = wind * 0.25 * (direction > 0.5 ? -1.0 : 1.0);
    for (int layer = 0; layer < 2; ++layer) {
        float scale = (layer == 0 ? 22.0 : 11.0) / dropSize;
        vec2 q = vec2(p.x + p.y * tilt, p.y) * scale + float(layer) * 17.0;
        vec2 id = floor(q);
        vec2 h = hash2(id + float(layer) * 5.3);
        if (h.x < density * (layer == 0 ? 0.45 : 0.25)) {
            vec2 centre = id + 0.25 + 0.5 * hash2(id + 3.1);
            float r = (layer == 0 ? 0.18 : 0.26) * (0.6 + 0.8 * h.y);
            vec2 d = q - centre;
            if (layer == 1) {
                // Sliding: the drop falls through its cell and leaves a trail above it.
                float fall = fract(dropClock * (0.4 + h.y) * 3.0 + h.x * 7.0);
                d.y = q.y - (id.y + 1.0 - fall);
                float trail = smoothstep(0.08, 0.0, abs(d.x)) * step(0.0, d.y) * exp(-d.y / max(trailLength * 0.6, 0.01));
                wet += trail * 0.5;
                refract += vec2(d.x, 0.0) * trail * 0.01;
            }
            float dist = length(d);
            float drop = smoothstep(r, r * 0.85, dist);
            refract += -d / r * drop * 0.6 / scale;
            wet += drop;
            rim += smoothstep(r * 0.7, r, dist) * drop;
            glint += smoothstep(r * 0.35, 0.0, length(d - vec2(-0.35, 0.35) * r)) * drop;
        }
    }
    vec3 col = city(p + refract * (1.0 + kickEnv * 0.3));
    // Fog on the glass, wiped clear in a band; drops cut through it.
    float fog = windowFog * (1.0 - fogWipe * smoothstep(0.3, 0.0, abs(p.y + 0.05))) * (1.0 - clamp(wet, 0.0, 1.0));
    col = mix(col, vec3(0.08, 0.085, 0.1) + col * 0.3, fog * 0.7);
    // Drops: a dark rim where the glass bends the light away, a glint of the city on top.
    col *= 1.0 - clamp(rim, 0.0, 1.0) * 0.55;
    col += vec3(0.8, 0.85, 1.0) * clamp(glint, 0.0, 1.0) * (0.25 + highLvl * 0.5);
    // Grade: temperature, saturation, hue, brightness, then vignette and grain.
    col *= mix(vec3(1.0), colorTemp > 0.0 ? vec3(1.15, 1.0, 0.8) : vec3(0.8, 0.95, 1.2), abs(colorTemp));
    float grey = dot(col, vec3(0.299, 0.587, 0.114));
    col = mix(vec3(grey), col, saturation);
    float a = hueShift * 6.2831853;
    vec3 k = vec3(0.57735);
    col = col * cos(a) + cross(k, col) * sin(a) + k * dot(k, col) * (1.0 - cos(a));
    col *= brightness * (1.0 + kickEnv * kickPunch * 0.45 * live);
    col = 1.0 - exp(-col * 1.3);
    col *= 1.0 - vignette * smoothstep(0.4, 1.1, length(p * vec2(0.8, 1.1)));
    col += (hash1(uv * dimensions + fract(time * 13.0)) - 0.5) * grain * 0.12;
    fragColor = vec4(col, 1.0);
}
