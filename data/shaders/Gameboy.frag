#version 330 core
// Gameboy: a handheld-console screen. The picture is cut into square pixels, reduced to `levels`
// shades with ordered dithering between them, shown on the console's green ramp (mode 0) or in its
// own hues reduced per channel (mode 1), tinted, with an optional dark grid between the pixels.
//   scale         pixel size: 1 + 3 x scale screen pixels
//   tintColor     multiplies the result (alpha too)
//   levels        shades per channel, at least 2
//   ditherAmount  0 plain banding, 1 full ordered dithering
//   pixelGrid     darkness of the lines between pixels
//   tex2          a chosen screen texture (hasScreenTexture 1), tiled over the screen as its grain
uniform sampler2D tex;
uniform sampler2D tex2;
uniform int hasScreenTexture;
uniform float time;
uniform vec2 dimensions;
uniform int mode;
uniform float scale;
uniform vec4 tintColor;
uniform int levels;
uniform float ditherAmount;
uniform float pixelGrid;

in vec2 texCoordVarying;
out vec4 fragColor;

float bayer4(ivec2 p)
{
    const float m[16] = float[16](0.0, 8.0, 2.0, 10.0,
                                  12.0, 4.0, 14.0, 6.0,
                                  3.0, 11.0, 1.0, 9.0,
                                  15.0, 7.0, 13.0, 5.0);
    return (m[(p.y & 3) * 4 + (p.x & 3)] + 0.5) / 16.0;
}

vec3 greenRamp(float x)
{
    const vec3 shades[4] = vec3[4](vec3(0.06, 0.22, 0.06), vec3(0.19, 0.38, 0.19),
                                   vec3(0.55, 0.67, 0.06), vec3(0.61, 0.74, 0.06));
    float position = clamp(x, 0.0, 1.0) * 3.0;
    int index = int(min(floor(position), 2.0));
    return mix(shades[index], shades[index + 1], position - float(index));
}

void main()
{
    vec2 size = max(dimensions, vec2(1.0));
    float block = max(1.0, floor(1.0 + 3.0 * scale));
    vec2 cell = floor(gl_FragCoord.xy / block);
    vec2 centre = (cell + 0.5) * block;
    vec4 source = texture(tex, clamp(centre / size, 0.0, 1.0));

    float steps = float(max(levels, 2) - 1);
    float threshold = (bayer4(ivec2(cell)) - 0.5) * ditherAmount / steps;
    vec3 rgb;
    if (mode == 1) {
        rgb = floor((source.rgb + threshold) * steps + 0.5) / steps;
    } else {
        float luma = dot(source.rgb, vec3(0.299, 0.587, 0.114));
        rgb = greenRamp(floor((luma + threshold) * steps + 0.5) / steps);
    }

    vec2 within = fract(gl_FragCoord.xy / block);
    float line = (block >= 3.0 && (within.x < 1.0 / block || within.y < 1.0 / block)) ? 1.0 : 0.0;
    rgb *= 1.0 - line * pixelGrid * 0.6;
    if (hasScreenTexture == 1) rgb *= 0.45 + 0.8 * texture(tex2, gl_FragCoord.xy / 192.0).rgb;
    fragColor = vec4(clamp(rgb, 0.0, 1.0), source.a) * tintColor;
}
