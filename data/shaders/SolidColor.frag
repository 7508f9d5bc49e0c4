#version 330 core
// Color Overlay: the colour laid over the frame by "colorMix"; "color.a" is its alpha. Transparent
// pixels of the frame stay transparent unless "colorTransparentPixels" is on.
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
    vec3 col = mix(frame.rgb, color.rgb, colorMix);
    float keep = max(step(0.001, frame.a), float(colorTransparentPixels));
    fragColor = vec4(col, color.a * keep * max(frame.a, float(colorTransparentPixels)));
}
