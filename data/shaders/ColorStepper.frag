#version 330 core
// Color Steps: the brightness is cut into six bands, each painted a colour of a six-colour wheel;
// every 0.1 + speed / 10 seconds the wheel steps on by one colour (speed 0 is the fastest).
// smoothness blends each band into the next; amount mixes the result over the input.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float speed;
uniform float smoothness;
uniform float amount;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 bandColour(float band, float stepIndex)
{
    float h = fract((band + stepIndex) / 6.0);
    vec3 hue = clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
    return hue * (0.3 + 0.7 * (band + 1.0) / 6.0);
}

void main()
{
    vec4 source = texture(tex, texCoordVarying);
    float luma = clamp(dot(source.rgb, vec3(0.299, 0.587, 0.114)), 0.0, 0.9999);
    float stepIndex = floor(time / (0.1 + max(speed, 0.0) * 0.1));
    float position = luma * 6.0;
    float band = floor(position);
    float blend = smoothstep(1.0 - smoothness * 0.5, 1.0, fract(position) + smoothness * 0.25);
    if (smoothness <= 0.0) blend = 0.0;
    vec3 stepped = mix(bandColour(band, stepIndex), bandColour(min(band + 1.0, 5.0), stepIndex), blend);
    fragColor = vec4(mix(source.rgb, stepped, amount), source.a);
}
