#version 330 core
// SolidColor: the colour laid over the frame by "colorMix" (also the icon sources' tint); "color.a" is
// its alpha. Transparent pixels of the frame stay transparent unless "colorTransparentPixels" is on.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float colorMix;
uniform int colorTransparentPixels;
uniform vec4 color;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec4 frame = texture(tex, texCoordVarying);
    vec3 col = mix(frame.rgb, color.rgb, clamp(colorMix, 0.0, 1.0));
    float keep = max(step(0.001, frame.a), float(colorTransparentPixels));
    fragColor = vec4(col, color.a * keep * max(frame.a, float(colorTransparentPixels)));
}
