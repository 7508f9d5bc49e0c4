#version 330 core
// Chroma Compass: each colour's chroma (its U, V) is turned by rotationAngle about the pivot
// (pivotU, pivotV); the distance from grey is bent by saturationGamma (above 1 mutes, below 1
// boosts) and lumaShift is added to the brightness. mixAmount mixes the result over the input.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float rotationAngle;
uniform float pivotU;
uniform float pivotV;
uniform float saturationGamma;
uniform float lumaShift;
uniform float mixAmount;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec4 source = texture(tex, texCoordVarying);
    vec3 c = source.rgb;
    float y = dot(c, vec3(0.299, 0.587, 0.114));
    vec2 uv = vec2(0.492 * (c.b - y), 0.877 * (c.r - y));
    vec2 pivot = vec2(pivotU, pivotV);
    float s = sin(rotationAngle);
    float co = cos(rotationAngle);
    vec2 turned = mat2(co, s, -s, co) * (uv - pivot) + pivot;
    float chroma = length(turned);
    if (chroma > 1e-5) {
        // Chroma runs up to about 0.62; bend it on that scale.
        float bent = pow(min(chroma / 0.62, 1.0), max(saturationGamma, 0.01)) * 0.62;
        turned *= bent / chroma;
    }
    y += lumaShift;
    vec3 rgb = vec3(y + turned.y / 0.877, y - 0.395 * turned.x - 0.581 * turned.y, y + turned.x / 0.492);
    fragColor = vec4(mix(c, clamp(rgb, 0.0, 1.0), mixAmount), source.a);
}
