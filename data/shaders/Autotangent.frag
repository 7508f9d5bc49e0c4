#version 330 core
// Autotangent: the picture's tangents drawn in color: dashes that crawl along its hard edges and
// contour lines of its brightness that drift across its soft slopes, both at speed; everything
// else is dimmed to brightness. amount mixes the result over the input.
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
    // Contour lines of the brightness, ten over the full range, one screen pixel wide whatever
    // the slope; they lie along the tangents of the picture and drift across it at speed.
    float level = dot(source.rgb, weights) * 10.0 - time * speed;
    float width = max(fwidth(level), 1e-4);
    float nearest = abs(fract(level + 0.5) - 0.5);
    // Flat areas have no slope and so no contour, whatever level they sit at.
    float contour = (1.0 - smoothstep(0.5 * width, 1.5 * width, nearest)) * step(width, 0.5) * step(0.002, width);
    float ink = max(edge * dash, contour * 0.85);
    vec3 dimmed = source.rgb * brightness;
    vec3 drawn = mix(dimmed, color, ink);
    fragColor = vec4(mix(source.rgb, drawn, amount), max(source.a, ink * amount));
}
