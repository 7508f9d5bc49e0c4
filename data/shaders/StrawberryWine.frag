#version 330 core
// StrawberryWine: a rosé grade. Colours lose colorDesaturation of their saturation, channelMix
// blends each channel with its neighbours, and a wine tint lifts the reds by redIntensity.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float colorDesaturation;
uniform float channelMix;
uniform float redIntensity;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec4 source = texture(tex, texCoordVarying);
    float luma = dot(source.rgb, vec3(0.299, 0.587, 0.114));
    vec3 c = mix(source.rgb, vec3(luma), colorDesaturation);
    vec3 mixed = vec3(dot(c, vec3(0.6, 0.3, 0.1)), dot(c, vec3(0.2, 0.6, 0.2)), dot(c, vec3(0.25, 0.15, 0.6)));
    c = mix(c, mixed, channelMix);
    // Strawberry highlights, wine-dark shadows.
    vec3 tint = mix(vec3(0.45, 0.08, 0.18), vec3(1.0, 0.72, 0.78), smoothstep(0.0, 1.0, luma));
    c = mix(c, c * tint * 1.35, 0.65);
    c.r *= 0.75 + 0.35 * redIntensity;
    fragColor = vec4(clamp(c, 0.0, 1.0), source.a);
}
