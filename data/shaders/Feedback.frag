#version 330 core
// Feedback: lays an older frame "fbTexture" over the input "mainTexture". The old frame is turned
// by "rotate" radians, scaled by "scale" (1 as it is, towards 0 larger) and moved by "translate"
// (half a frame per unit) about the centre; with "lumaEnabled" its parts darker than "lumaKey"
// drop out over a soft edge of "lumaThresh". It is combined with the input by blend mode
// "blendMode" (0 Mix .. 13 Linear Burn) at "fbMix" times its alpha, which fades by "fbAlpha" each
// time round the loop. The input shows at "mainAlpha"; with "priority" the lit parts of the input
// stay on top. "overlayEnabled" is reserved.
uniform sampler2D mainTexture;
uniform sampler2D fbTexture;
uniform int overlayEnabled;
uniform int lumaEnabled;
uniform int priority;
uniform int blendMode;
uniform float mainAlpha;
uniform float fbAlpha;
uniform float fbMix;
uniform float rotate;
uniform float lumaKey;
uniform float lumaThresh;
uniform vec2 translate;
uniform float scale;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 blendColour(vec3 b, vec3 s)
{
    vec3 lowHalf = 2.0 * b * s;
    vec3 highHalf = 1.0 - 2.0 * (1.0 - b) * (1.0 - s);
    if (blendMode == 1) return b * s;
    if (blendMode == 2) return 1.0 - (1.0 - b) * (1.0 - s);
    if (blendMode == 3) return min(b, s);
    if (blendMode == 4) return max(b, s);
    if (blendMode == 5) return abs(b - s);
    if (blendMode == 6) return b + s - 2.0 * b * s;
    if (blendMode == 7) return mix(lowHalf, highHalf, step(0.5, b));
    if (blendMode == 8) return mix(lowHalf, highHalf, step(0.5, s));
    if (blendMode == 9) return (1.0 - 2.0 * s) * b * b + 2.0 * s * b;
    if (blendMode == 10) return min(vec3(1.0), b / max(1.0 - s, vec3(1e-5)));
    if (blendMode == 11) return min(vec3(1.0), b + s);
    if (blendMode == 12) return 1.0 - min(vec3(1.0), (1.0 - b) / max(s, vec3(1e-5)));
    if (blendMode == 13) return max(vec3(0.0), b + s - 1.0);
    return s;
}

void main()
{
    vec4 main = texture(mainTexture, texCoordVarying);
    main.a *= clamp(mainAlpha, 0.0, 1.0);

    // Turned in square pixels, whatever the frame's aspect.
    vec2 size = vec2(textureSize(mainTexture, 0));
    float aspect = size.x / max(size.y, 1.0);
    vec2 p = (texCoordVarying - 0.5) * vec2(aspect, 1.0);
    float c = cos(rotate), s = sin(rotate);
    vec2 turned = vec2(c * p.x - s * p.y, s * p.x + c * p.y) / vec2(aspect, 1.0);
    vec2 at = turned * scale + 0.5 - translate * 0.5;
    vec4 old = texture(fbTexture, at);
    if (any(lessThan(at, vec2(0.0))) || any(greaterThan(at, vec2(1.0)))) old = vec4(0.0);
    old.a *= clamp(fbAlpha, 0.0, 1.0);
    if (lumaEnabled != 0) {
        float luma = dot(old.rgb, vec3(0.299, 0.587, 0.114));
        float edge = max(lumaThresh * 0.2, 1e-4);
        old.a *= smoothstep(lumaKey - edge, lumaKey + edge, luma);
    }

    float amount = clamp(fbMix, 0.0, 1.0) * old.a;
    if (priority != 0) amount *= 1.0 - main.a * step(0.05, max(main.r, max(main.g, main.b)));
    vec3 over = mix(main.rgb, clamp(blendColour(main.rgb, old.rgb), 0.0, 1.0), amount);
    vec3 rgb = main.a > 0.001 ? over : old.rgb;
    fragColor = vec4(rgb, main.a + (1.0 - main.a) * amount);
}
