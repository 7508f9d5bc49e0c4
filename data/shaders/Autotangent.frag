#version 330 core
// Autotangent: dashes along the contours of the picture, drawn in color, crawl along them at
// speed; everything else is dimmed to brightness. amount mixes the result over the input.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float amount;
uniform float brightness;
uniform float speed;
uniform vec3 color;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    vec2 texel = 1.5 / dims;
    vec4 source = texture(tex, texCoordVarying);
    vec2 uv = texCoordVarying;
    // The gradient from central differences of the colour; its brightness part gives the
    // contour's direction, its largest channel change how strong the contour is.
    vec3 right = texture(tex, clamp(uv + vec2(texel.x, 0.0), 0.0, 1.0)).rgb;
    vec3 left = texture(tex, clamp(uv - vec2(texel.x, 0.0), 0.0, 1.0)).rgb;
    vec3 below = texture(tex, clamp(uv + vec2(0.0, texel.y), 0.0, 1.0)).rgb;
    vec3 above = texture(tex, clamp(uv - vec2(0.0, texel.y), 0.0, 1.0)).rgb;
    vec3 dx = right - left;
    vec3 dy = below - above;
    const vec3 weights = vec3(0.299, 0.587, 0.114);
    vec2 g = vec2(dot(dx, weights), dot(dy, weights)) * 4.0;
    float colourEdge = max(length(dx), length(dy));
    float edge = clamp(max(length(g) * 0.5, colourEdge) * 2.0 - 0.3, 0.0, 1.0);
    vec2 normal = length(g) > 1e-4 ? normalize(g) : (length(dx) >= length(dy) ? vec2(1, 0) : vec2(0, 1));
    vec2 tangent = vec2(-normal.y, normal.x);
    float dash = step(0.45, fract(dot(uv * dims, tangent) / 14.0 - time * speed));
    vec3 dimmed = source.rgb * brightness;
    vec3 drawn = mix(dimmed, color, edge * dash);
    fragColor = vec4(mix(source.rgb, drawn, amount), max(source.a, edge * dash * amount));
}
