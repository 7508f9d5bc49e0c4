#version 330 core
// VHS, first pass: the colour of a tape recording: the picture goes to luma and chroma (YIQ),
// the chroma is smeared sideways (the tape keeps far less colour than detail) and lifted by
// chromaEmphasis, luma edges throw rainbow cross-colour stripes (crossColorIntensity) and snow
// flickers over it (noiseIntensity, its grain finer with noiseFrequency). amount mixes the
// result over the input.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float chromaEmphasis;
uniform float noiseIntensity;
uniform float noiseFrequency;
uniform float crossColorIntensity;
uniform float amount;

in vec2 texCoordVarying;
out vec4 fragColor;

const mat3 toYIQ = mat3(0.299, 0.596, 0.211, 0.587, -0.274, -0.523, 0.114, -0.322, 0.312);
const mat3 toRGB = mat3(1.0, 1.0, 1.0, 0.956, -0.272, -1.106, 0.621, -0.647, 1.703);

float hash(vec2 p)
{
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    vec2 uv = texCoordVarying;
    float texel = 1.0 / dims.x;
    vec4 source = texture(tex, uv);
    vec3 yiq = toYIQ * source.rgb;
    // Chroma from a wide, lagging window: the colour trails to the right of its edges.
    vec2 chroma = vec2(0.0);
    for (int i = 0; i < 5; ++i) chroma += (toYIQ * texture(tex, uv - vec2(float(i) * 2.5 * texel, 0.0)).rgb).yz;
    chroma = chroma / 5.0 * (1.0 + chromaEmphasis * 0.6);
    // Cross colour: fine luma detail is read as colour.
    float detail = yiq.x - (toYIQ * texture(tex, uv + vec2(2.0 * texel, 0.0)).rgb).x;
    float carrier = uv.x * dims.x * 1.6 + uv.y * dims.y * 0.8;
    chroma += crossColorIntensity * detail * 0.5 * vec2(sin(carrier), cos(carrier));
    float line = floor(uv.y * dims.y);
    float grain = hash(vec2(floor(uv.x * dims.x / (3.0 - noiseFrequency)), line) + fract(time * 7.13) * 97.0);
    float snow = (grain - 0.5) * 0.18 * noiseIntensity;
    snow += step(0.9985, hash(vec2(line, floor(time * 24.0)))) * 0.5 * noiseIntensity * grain;
    vec3 tape = clamp(toRGB * vec3(yiq.x + snow, chroma), 0.0, 1.0);
    fragColor = vec4(mix(source.rgb, tape, amount), source.a);
}
