#version 330 core
// Layers of a net of drifting points joined by glowing lines, sparkling where they meet; the colour
// mode picks a drifting palette, the colour itself, or a warm-to-cold depth.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform vec3 color;
uniform float layerCount;
uniform float netSpeed;
uniform float sparkleIntensity;
uniform float lineThickness;
uniform float netRotation;
uniform float glowStrength;
uniform int colorMode;
uniform float pulseFrequency;
uniform float netScale;
uniform float edgeFade;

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

// A cosine palette: t in turns.
vec3 palette(float t, vec3 d)
{
    return 0.5 + 0.5 * cos(6.28318 * (t + d));
}

mat2 rot(float a)
{
    float c = cos(a), s = sin(a);
    return mat2(c, -s, s, c);
}

float segment(vec2 p, vec2 a, vec2 b)
{
    vec2 pa = p - a, ba = b - a;
    return length(pa - ba * clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0));
}

vec2 point(vec2 cell, float t)
{
    float h = hash12(cell);
    return cell + 0.5 + 0.4 * vec2(sin(t * (0.5 + h) + h * 6.28), cos(t * (0.4 + h * 0.7) + h * 9.0));
}

vec3 layer(vec2 uv, float t)
{
    vec2 cell = floor(uv);
    // The point of this cell joined to those of its four side neighbours, and those to each other.
    vec2 c = point(cell, t);
    vec2 l = point(cell + vec2(-1.0, 0.0), t), r = point(cell + vec2(1.0, 0.0), t);
    vec2 b = point(cell + vec2(0.0, -1.0), t), u = point(cell + vec2(0.0, 1.0), t);
    float w = 0.02 * lineThickness;
    float dc = min(min(segment(uv, c, l), segment(uv, c, r)), min(segment(uv, c, b), segment(uv, c, u)));
    float dn = min(segment(uv, l, u), segment(uv, r, b));
    float lines = smoothstep(w, 0.0, dc) + 0.6 * smoothstep(w, 0.0, dn);
    vec2 d = uv - c;
    float sparkle = 0.0005 / dot(d, d) * (0.5 + 0.5 * sin(t * pulseFrequency + hash12(cell) * 6.28)) * sparkleIntensity;
    return vec3(lines * 0.5, sparkle, 0.0);
}

void main()
{
    vec2 uv = rot(netRotation) * centred();
    int layers = int(layerCount);
    vec3 col = vec3(0.0);
    float t = time * netSpeed * 10.0;
    for (int i = 0; i < 12; i++) {
        if (i >= layers) break;
        float depth = fract(float(i) / layerCount + t * 0.02);
        float size = mix(12.0, 1.0, depth) / netScale;
        float fadeLayer = smoothstep(0.0, 0.4, depth) * smoothstep(1.0, 0.8, depth);
        vec3 l = layer(uv * size + float(i) * 20.0, t);
        vec3 hue = colorMode == 1 ? color + step(max(max(color.r, color.g), color.b), 0.001)
                 : (colorMode == 2 ? mix(vec3(1.0, 0.5, 0.2), vec3(0.3, 0.5, 1.0), depth)
                                   : palette(depth * 0.3 + time * 0.03, vec3(0.0, 0.33, 0.67)) + color * 0.5);
        col += hue * (l.x + l.y * glowStrength * 0.5) * fadeLayer;
    }
    col *= 1.6 - smoothstep(0.3, 1.2, length(centred())) * clamp(edgeFade * 0.3, 0.0, 1.0);
    fragColor = vec4(col, 1.0);
}
