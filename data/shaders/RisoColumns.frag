#version 330 core
// Columns of risograph ink: two inks laid over warm paper, sliding past each other column by
// column, slightly out of register, with the grain of the print.
uniform sampler2D tex;
uniform float time;  // its own clock
uniform vec2 dimensions;
uniform float columns;
uniform float colorFolds;
uniform float grainAmount;
uniform float colorShift;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash12(vec2 p)
{
    vec3 q = fract(p.xyx * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

vec3 hsv2rgb(vec3 c)
{
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

float ink(vec2 uv, float column, float folds, float shift)
{
    float h = hash12(vec2(column, 7.0));
    float y = uv.y + time * (0.05 + h * 0.1) * (mod(column, 2.0) * 2.0 - 1.0) + h;
    float band = 0.5 + 0.5 * sin(y * 6.28318 * folds + shift + h * 6.28);
    return smoothstep(0.35, 0.65, band);
}

void main()
{
    vec2 uv = texCoordVarying;
    float column = floor(uv.x * columns);
    float edge = smoothstep(0.0, 0.02, fract(uv.x * columns)) * smoothstep(1.0, 0.98, fract(uv.x * columns));
    float a = ink(uv, column, colorFolds, 0.0) * edge;
    float b = ink(uv + vec2(0.004, 0.006), column, colorFolds * 0.5 + 0.5, 2.0) * edge;
    vec3 pink = hsv2rgb(vec3(0.93 + colorShift, 0.72, 1.0));
    vec3 blue = hsv2rgb(vec3(0.58 + colorShift, 0.9, 0.75));
    vec3 paper = vec3(0.96, 0.94, 0.88);
    vec3 col = paper * mix(vec3(1.0), pink, a) * mix(vec3(1.0), blue, b * 0.85);
    col += (hash12(gl_FragCoord.xy + fract(time) * 100.0) - 0.5) * grainAmount;
    fragColor = vec4(col, 1.0);
}
