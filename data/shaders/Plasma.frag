#version 330 core
// Plasma: interfering waves warped through each other, mapped onto a cycling palette.
//   speed  how fast the waves flow
//   color  0 grey, 1 full colour
//   alpha  how strongly the waves warp one another
//   gamma, beta, delta  frequencies of the three wave families
uniform float time;
uniform vec2 dimensions;
uniform vec2 sourceDimensions;
uniform float speed;
uniform float color;
uniform float alpha;
uniform float gamma;
uniform float beta;
uniform float delta;

in vec2 texCoordVarying;
out vec4 fragColor;

const float TAU = 6.2831853;

void main()
{
    vec2 size = max(sourceDimensions, vec2(1.0));
    vec2 p = (gl_FragCoord.xy - 0.5 * size) / size.y * 6.0;
    float t = time * speed;

    // Each wave family bends the coordinates the next one sees.
    vec2 q = p;
    float v = sin(q.x * gamma + t);
    q += alpha * vec2(sin(v * 2.0 + t * 0.7), cos(v * 1.5 - t * 0.5));
    v += sin((q.y * beta + t * 1.3) * 0.9);
    q += alpha * vec2(cos(v + t * 0.3), sin(v * 1.7 + t * 0.4));
    v += sin(length(q + vec2(sin(t * 0.37), cos(t * 0.29)) * 3.0) * delta * 1.5 - t);
    v += sin((q.x + q.y) * 0.5 * (gamma + beta) * 0.5 + t * 0.6);

    float phase = v * 0.25 + t * 0.05;
    vec3 rgb = 0.5 + 0.5 * cos(TAU * (phase + vec3(0.0, 0.33, 0.67)));
    float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
    fragColor = vec4(mix(vec3(grey), rgb, clamp(color, 0.0, 1.0)), 1.0);
}
