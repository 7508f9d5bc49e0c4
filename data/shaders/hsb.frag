#version 330 core
// HSB: turns the hue by hsbScalar.x of a full turn, multiplies saturation by hsbScalar.y and
// brightness (value) by hsbScalar.z, then mixes with the input by amount. Alpha is kept.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform vec3 hsbScalar;
uniform float amount;

in vec2 texCoordVarying;
out vec4 fragColor;

vec3 rgbToHsv(vec3 c)
{
    float maxC = max(c.r, max(c.g, c.b));
    float minC = min(c.r, min(c.g, c.b));
    float delta = maxC - minC;
    float h = 0.0;
    if (delta > 1e-6) {
        if (maxC == c.r) h = mod((c.g - c.b) / delta, 6.0);
        else if (maxC == c.g) h = (c.b - c.r) / delta + 2.0;
        else h = (c.r - c.g) / delta + 4.0;
        h /= 6.0;
    }
    float s = maxC > 1e-6 ? delta / maxC : 0.0;
    return vec3(h, s, maxC);
}

vec3 hsvToRgb(vec3 c)
{
    vec3 k = clamp(abs(mod(c.x * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
    return c.z * mix(vec3(1.0), k, c.y);
}

void main()
{
    vec4 source = texture(tex, texCoordVarying);
    vec3 hsv = rgbToHsv(source.rgb);
    hsv.x = fract(hsv.x + hsbScalar.x);
    hsv.y = clamp(hsv.y * hsbScalar.y, 0.0, 1.0);
    hsv.z = hsv.z * hsbScalar.z;
    vec3 adjusted = clamp(hsvToRgb(hsv), 0.0, 1.0);
    fragColor = vec4(mix(source.rgb, adjusted, amount), source.a);
}
