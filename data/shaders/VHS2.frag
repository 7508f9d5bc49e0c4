#version 330 core
// VHS, second pass: the tape's transport: each line slips sideways by a little noise
// (jitterIntensity, at jitterFrequency), the bottom lines tear with the head switch
// (hsyncJitter), and the head blurs the picture along its lines (blurIntensity; kernelBias leans
// the blur to the left or right). amount mixes the result over the first pass.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float hsyncJitter;
uniform float blurIntensity;
uniform float jitterIntensity;
uniform float jitterFrequency;
uniform float kernelBias;
uniform float amount;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(vec2 p)
{
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    vec2 uv = texCoordVarying;
    float line = floor(uv.y * dims.y);
    float frame = floor(time * 30.0 * jitterFrequency);
    float slip = (hash(vec2(line, frame)) - 0.5) * 1.5 * jitterIntensity;
    // The head switch: the last 4% of lines bend to the right, more the lower they are.
    float fromBottom = max(uv.y - 0.96, 0.0) / 0.04;
    slip += fromBottom * fromBottom * 24.0 * hsyncJitter * (0.7 + 0.3 * hash(vec2(frame, 3.0)));
    vec2 at = uv - vec2(slip / dims.x, 0.0);
    vec4 centre = texture(tex, at);
    vec3 sum = centre.rgb;
    float weights = 1.0;
    float reach = blurIntensity * 1.5 / dims.x;
    for (int i = 1; i <= 2; ++i) {
        float w = 1.0 / (1.0 + float(i));
        float wl = w * (1.0 + kernelBias), wr = w * (1.0 - kernelBias);
        sum += wl * texture(tex, at - vec2(float(i) * reach, 0.0)).rgb + wr * texture(tex, at + vec2(float(i) * reach, 0.0)).rgb;
        weights += wl + wr;
    }
    vec4 tape = vec4(sum / weights, centre.a);
    fragColor = mix(texture(tex, uv), tape, amount);
}
