#version 330 core
// Half Tone: colour half-toning as in print. The picture is split into cyan, magenta and yellow
// inks, each printed as a screen of dots at its own angle; a dot's area follows the ink's amount.
//   speed     turns the screens over time
//   radius    widens the screen cells (pixels beyond the 6-pixel base)
//   dotSize   scales every dot
//   contrast  1 keeps the tones; lower values flatten them toward mid grey
//   softness  blur of the dot edges
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float speed;
uniform float radius;
uniform float dotSize;
uniform float contrast;
uniform float softness;

in vec2 texCoordVarying;
out vec4 fragColor;

// Coverage of one ink at this pixel for a screen turned by `angle`.
float screen(vec2 pixel, float angle, float cell, int channel)
{
    mat2 turn = mat2(cos(angle), -sin(angle), sin(angle), cos(angle));
    vec2 rotated = turn * pixel;
    vec2 centreRotated = (floor(rotated / cell) + 0.5) * cell;
    vec2 centre = transpose(turn) * centreRotated;  // back to picture pixels
    vec2 size = max(dimensions, vec2(1.0));
    vec3 tone = texture(tex, clamp(centre / size, 0.0, 1.0)).rgb;
    tone = (tone - 0.5) * contrast + 0.5;
    float ink = clamp(1.0 - tone[channel], 0.0, 1.0);
    float dotRadius = sqrt(ink) * 0.5 * cell * 1.1 * dotSize * 0.68;
    // The blur never reaches past a dot's own size, so paper without ink stays clean.
    float edge = min(max(softness * cell * 0.35, 0.35), dotRadius);
    return 1.0 - smoothstep(dotRadius - edge, dotRadius + edge, length(rotated - centreRotated));
}

void main()
{
    vec4 source = texture(tex, texCoordVarying);
    float cell = 6.0 + radius;
    float spin = time * speed * 0.1;
    vec2 pixel = gl_FragCoord.xy;
    float cyan = screen(pixel, radians(15.0) + spin, cell, 0);
    float magenta = screen(pixel, radians(75.0) + spin, cell, 1);
    float yellow = screen(pixel, radians(0.0) + spin, cell, 2);
    // Paper is white; each ink takes away its complementary channel.
    vec3 rgb = vec3(1.0 - cyan, 1.0 - magenta, 1.0 - yellow);
    fragColor = vec4(rgb, source.a);
}
