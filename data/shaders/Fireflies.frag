#version 330 core
// Fireflies: lights drifting and blinking over a dark meadow at dusk.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(float n)
{
    n = fract(n * 0.1031);
    n *= n + 33.33;
    return fract(n * (n + n));
}

void main()
{
    vec2 uv = texCoordVarying * vec2(dimensions.x / dimensions.y, 1.0);
    float aspect = dimensions.x / dimensions.y;
    vec3 col = mix(vec3(0.02, 0.05, 0.12), vec3(0.08, 0.06, 0.16), texCoordVarying.y);
    // Grass tops along the bottom.
    float grass = 0.82 + 0.04 * sin(uv.x * 40.0) + 0.02 * sin(uv.x * 97.0 + time * 0.5);
    col = mix(col, vec3(0.01, 0.03, 0.02), smoothstep(grass, grass + 0.01, texCoordVarying.y));
    for (int i = 0; i < 24; i++) {
        float k = float(i);
        vec2 p = vec2(hash(k * 1.3) * aspect, 0.25 + 0.6 * hash(k * 2.7));
        p += 0.06 * vec2(sin(time * (0.3 + hash(k) * 0.4) + k), cos(time * (0.25 + hash(k + 9.0) * 0.3) + k * 1.7));
        float blink = smoothstep(0.2, 1.0, sin(time * (0.8 + hash(k * 5.1)) + k * 3.0) + 0.3);
        vec2 d = uv - p;
        col += vec3(0.85, 1.0, 0.35) * blink * 0.00025 / (dot(d, d) + 0.00015);
    }
    fragColor = vec4(col / (1.0 + col * 0.3), 1.0);
}
