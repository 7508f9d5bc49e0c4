#version 330 core
// Fractal (audio): a Mandelbrot-Julia blend whose seed and glow follow fourteen bands of the sound.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float audio[14];
uniform float enableAudio;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 z = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0) * 2.6;
    float bass = (audio[0] + audio[1] + audio[2]) / 3.0 * enableAudio;
    float treble = (audio[9] + audio[10] + audio[11]) / 3.0 * enableAudio;
    vec2 c = vec2(-0.745 + 0.05 * sin(time * 0.13), 0.186 + 0.05 * cos(time * 0.11)) + vec2(bass, treble) * 0.06;
    float n = 0.0;
    float trap = 10.0;
    for (int i = 0; i < 56; i++) {
        z = vec2(z.x * z.x - z.y * z.y, 2.0 * z.x * z.y) + c;
        trap = min(trap, abs(z.y));
        if (dot(z, z) > 16.0) break;
        n += 1.0;
    }
    float s = n / 56.0;
    vec3 col = 0.5 + 0.5 * cos(6.2831853 * (s * 1.5 + time * 0.03) + vec3(0.0, 2.2, 4.1));
    col *= sqrt(s) * (1.0 + bass * 1.5);
    col += vec3(0.4, 0.8, 1.0) * exp(-trap * 30.0) * (0.3 + treble * 2.0);
    fragColor = vec4(col, 1.0);
}
