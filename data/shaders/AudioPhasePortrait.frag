#version 330 core
// Audio Phase Portrait: a phosphor oscilloscope. A bright beam sweeps a rotating Lissajous figure,
// the whole figure glows faintly as an afterimage, and while the sound is periodic its phase
// portrait (one period against its delayed copies) floats inside in a second colour. Kicks flash
// the screen; a graticule is ruled on the glass.
//   beamPts[58]    two passes of the beam (x, y, depth); figurePts[96], embedPts[96]: the curves
//   portraitGain, figureGain  visibility of the portrait and the figure
//   kickEnv, strobe, flashNow, flashPrev  kick light
//   persistence, beamIntensity, ribbon (the rulings), portrait, kickPunch, hueShift,
//   audioSensitivity, brightness  the look
uniform sampler2D tex;
uniform float audio[256];
uniform float frameDt;
uniform vec3 beamPts[58];
uniform vec3 figurePts[96];
uniform vec3 embedPts[96];
uniform vec3 figureRuns[6];  // circles (x, y, radius) around runs of eight segments of the figure
uniform vec3 beamRuns[2];    // and around each pass of the beam
uniform float portraitGain;
uniform float figureGain;
uniform float kickEnv;
uniform float strobe;
uniform float flashNow;
uniform float flashPrev;
uniform float persistence;
uniform float beamIntensity;
uniform float ribbon;
uniform float portrait;
uniform float kickPunch;
uniform float hueShift;
uniform float audioSensitivity;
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
    float h = clamp(dot(pa, ba) / max(dot(ba, ba), 1e-8), 0.0, 1.0);
    return length(pa - ba * h);
}

// Whether a run's circle lies farther than `best` and than `reach`, beyond which no glow shows.
bool outOfReach(vec2 p, vec3 circle, float best, float reach)
{
    return length(p - circle.xy) - circle.z > min(best, reach);
}

// Distance to the figure and to the portrait through every second point: the curves are smooth
// enough, and the software rasteriser pays for every segment of every pixel. The figure is looked at
// run by run, and a run out of reach is passed over (`reach` beyond the widest glow gives 1e9).
float figureDistance(vec2 p, float reach)
{
    float best = 1e9;
    for (int run = 0; run < 6; ++run) {
        if (outOfReach(p, figureRuns[run], best, reach)) continue;
        int last = min(run * 16 + 16, 95);
        vec2 a = figurePts[run * 16].xy;
        for (int k = run * 16 + 2; k <= last + 1; k += 2) {
            vec2 b = figurePts[min(k, last)].xy;
            best = min(best, segment(p, a, b));
            a = b;
        }
    }
    return best;
}

float embedDistance(vec2 p)
{
    float best = 1e9;
    vec2 a = embedPts[0].xy;
    for (int k = 2; k < 96; k += 2) {
        vec2 b = embedPts[k].xy;
        best = min(best, segment(p, a, b));
        a = b;
    }
    return min(best, segment(p, a, embedPts[95].xy));
}

void main()
{
    vec2 p = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0) * 2.4;
    p.y = -p.y;
    float px = 2.4 / dimensions.y;
    vec3 phosphor = vec3(0.25, 1.0, 0.45);
    vec3 portraitColour = vec3(1.0, 0.55, 0.2);

    // The beam: bright core, depth makes the far side dimmer.
    float beam = 0.0;
    // Beyond 120 pixels every glow below is under half a level at the brightest settings.
    float reach = 120.0 * px;
    for (int pass = 0; pass < 2; ++pass) {
        // The nearest segment of the pass lights the pixel; the head of the sweep is brightest.
        float best = 1e9;
        float bestAlong = 0.0;
        float bestDepth = 0.0;
        vec3 a = beamPts[pass * 29];
        for (int j = 0; j < 28 && !outOfReach(p, beamRuns[pass], 1e9, reach); j += 2) {
            vec3 b = beamPts[pass * 29 + j + 2];
            float d = segment(p, a.xy, b.xy);
            if (d < best) {
                best = d;
                bestAlong = float(j) / 28.0;
                bestDepth = a.z + b.z;
            }
            a = b;
        }
        float depthLight = 1.0 - clamp(bestDepth * 0.25, -0.4, 0.6);
        beam += exp(-best / (px * 1.6)) * depthLight * (0.25 + bestAlong * 0.75) * (pass == 0 ? 1.0 : 0.45);
        beam += exp(-best / (px * 14.0)) * 0.3 * bestAlong * (pass == 0 ? 1.0 : 0.45);
    }
    float figure = figureDistance(p, reach);
    float trace = exp(-figure / (px * 2.5)) * (0.12 + persistence * 0.3) * figureGain;
    float halo = exp(-figure / (px * 20.0)) * 0.06 * persistence * figureGain;
    // A uniform condition: the whole frame skips the portrait while it does not show.
    float embed = 1.0;
    if (portraitGain * portrait > 0.001) embed = embedDistance(p);
    float portraitLight = (exp(-embed / (px * 2.0)) + exp(-embed / (px * 16.0)) * 0.15) * portraitGain * portrait;

    // The glass: graticule and a faint bloom of the audio spectrum along the bottom.
    vec2 g = abs(fract(p * 2.5) - 0.5);
    float rule = exp(-min(g.x, g.y) / (px * 2.5 * 2.5)) * 0.07 * ribbon;
    vec2 edge = abs(p) - vec2(2.4 * dimensions.x / dimensions.y * 0.5 - 0.1, 1.1);
    float energy = 0.0;
    for (int i = 0; i < 32; ++i) energy += audio[i * 2];
    energy = energy / 32.0 * audioSensitivity;

    vec3 col = vec3(0.005, 0.015, 0.01);
    col += phosphor * rule;
    col += phosphor * (beam * beamIntensity + trace + halo);
    col += portraitColour * portraitLight;
    float flash = max(flashNow, flashPrev * 0.6) * kickPunch;
    col += phosphor * (flash * 0.12 + strobe * 0.08) * (1.0 - length(p) * 0.3);
    col += phosphor * energy * 0.03 * exp(-abs(p.y + 1.2) * 3.0);
    col *= 1.0 - smoothstep(1.2, 1.9, length(p * vec2(0.75, 1.0)));
    col = hueRotate(col, hueShift) * brightness;
    fragColor = vec4(1.0 - exp(-col * 1.3), 1.0);
}
