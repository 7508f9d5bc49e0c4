#version 330 core
// Audio Suminagashi: ink floating on water. Each beat drops ink at a new place; every drop pushes
// the rings of the drops before it outwards (the marbler's drop, which keeps areas), then a slow
// current and the hand's gestures comb the rings into feathers. Sumi black and indigo on rice paper.
//   audio, frameDt, bassAvg, midAvg, highAvg, beatPulse, bpm  the music
//   dropForce, kickPunch, current, gestureStrength, shimmer, separation, tension, vignette,
//   audioSensitivity  the look
uniform sampler2D tex;
uniform float audio[256];
uniform float frameDt;
uniform float bassAvg;
uniform float midAvg;
uniform float highAvg;
uniform float beatPulse;
uniform float bpm;
uniform float dropForce;
uniform float kickPunch;
uniform float current;
uniform float gestureStrength;
uniform float shimmer;
uniform float separation;
uniform float tension;
uniform float vignette;
uniform float audioSensitivity;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 hash2(vec2 p)
{
    vec3 q = fract(p.xyx * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.xx + q.yz) * q.zy);
}
vec2 hash2(float n) { return hash2(vec2(n, n * 1.618 + 0.5)); }

void main()
{
    vec2 p = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    float beats = time * clamp(bpm, 30.0, 240.0) / 60.0 / 4.0;  // a drop every four beats
    float newest = floor(beats);
    float bass = bassAvg * audioSensitivity;
    // The current and the gestures: undo them to find where the ink at p came from.
    vec2 q = p;
    q.x += sin(q.y * 5.0 + time * 0.2) * 0.04 * gestureStrength;
    q.y += sin(q.x * 3.0 - time * 0.15) * 0.05 * current;
    // Undo the drops, newest first: a drop of radius r at c moved every point outwards so that
    // |p - c|^2 grew by r^2.
    float ring = 0.0;
    float source = 0.0;
    bool inked = false;
    for (int i = 0; i < 16; ++i) {
        float n = newest - float(i);
        float age = beats - n;
        // The current has carried each drop downstream since it fell, so the drops stay on the
        // paper however long the scene runs.
        float secondsSince = age * 240.0 / clamp(bpm, 30.0, 240.0);
        vec2 c = (hash2(n) - 0.5) * vec2(1.3, 0.8) - vec2(secondsSince * 0.01 * current, 0.0);
        float grow = 1.0 - exp(-age * 3.0);
        float r = (0.1 + 0.07 * hash2(n + 7.0).x) * dropForce * grow * (1.0 + bass * 0.4);
        if (i == 0) r *= 1.0 + beatPulse * kickPunch * 0.25;
        vec2 d = q - c;
        float dist2 = dot(d, d);
        if (dist2 < r * r) {
            ring = sqrt(dist2) / max(r, 1e-4);
            source = n;
            inked = true;
            break;
        }
        q = c + d * sqrt(1.0 - r * r / dist2);
    }
    vec3 paper = vec3(0.93, 0.9, 0.83);
    vec3 col = paper;
    if (inked) {
        // Each drop was laid as rings of ink and clear water; tension sharpens their edges,
        // separation widens the clear gaps.
        float bands = ring * 4.0;
        float inkShare = clamp(0.55 - separation * 0.15, 0.15, 0.8);
        float soft = 0.04 + (1.5 - tension) * 0.08;
        float ink = smoothstep(inkShare + soft, inkShare - soft, fract(bands + 0.25));
        float kind = mod(abs(source), 4.0);
        vec3 tone = kind < 1.0 ? vec3(0.05, 0.05, 0.06) : kind < 2.0 ? vec3(0.09, 0.14, 0.32)
                  : kind < 3.0 ? vec3(0.06, 0.06, 0.07) : vec3(0.5, 0.12, 0.1);
        // Ink is darkest at the centre of a band and thins towards its edges.
        col = mix(paper, tone, ink * (0.75 + 0.2 * sin(bands * 6.2831853)));
    }
    // Fibres of the paper.
    col *= 0.97 + 0.03 * hash2(floor(p * 400.0)).x;
    // Shimmer on the water with the highs; the mids tint the paper.
    float s = sin(p.x * 90.0 + time * 3.0) * sin(p.y * 70.0 - time * 2.0);
    col += vec3(0.05) * s * highAvg * shimmer * audioSensitivity;
    col *= mix(vec3(1.0), vec3(1.02, 0.99, 0.95), clamp(midAvg * audioSensitivity, 0.0, 1.0));
    col *= 1.0 - vignette * 0.5 * smoothstep(0.3, 0.9, length(p));
    fragColor = vec4(clamp(col, 0.0, 1.0), 1.0);
}
