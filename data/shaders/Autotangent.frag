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

float luma(vec2 at) { return dot(texture(tex, clamp(at, 0.0, 1.0)).rgb, vec3(0.299, 0.587, 0.114)); }

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    vec2 texel = 1.5 / dims;
    vec4 source = texture(tex, texCoordVarying);
    vec2 uv = texCoordVarying;
    // Gradient from a Sobel kernel on a slightly spread grid, with a colour term so that edges
    // between colours of equal brightness still show.
    float tl = luma(uv + texel * vec2(-1, -1)), t = luma(uv + texel * vec2(0, -1)), tr = luma(uv + texel * vec2(1, -1));
    float l = luma(uv + texel * vec2(-1, 0)), r = luma(uv + texel * vec2(1, 0));
    float bl = luma(uv + texel * vec2(-1, 1)), b = luma(uv + texel * vec2(0, 1)), br = luma(uv + texel * vec2(1, 1));
    vec2 g = vec2((tr + 2.0 * r + br) - (tl + 2.0 * l + bl), (bl + 2.0 * b + br) - (tl + 2.0 * t + tr));
    vec3 dx = texture(tex, clamp(uv + vec2(texel.x, 0), 0.0, 1.0)).rgb - texture(tex, clamp(uv - vec2(texel.x, 0), 0.0, 1.0)).rgb;
    vec3 dy = texture(tex, clamp(uv + vec2(0, texel.y), 0.0, 1.0)).rgb - texture(tex, clamp(uv - vec2(0, texel.y), 0.0, 1.0)).rgb;
    float colourEdge = max(length(dx), length(dy));
    float edge = clamp(max(length(g) * 0.5, colourEdge) * 2.0 - 0.3, 0.0, 1.0);
    vec2 normal = length(g) > 1e-4 ? normalize(g) : (length(dx) >= length(dy) ? vec2(1, 0) : vec2(0, 1));
    vec2 tangent = vec2(-normal.y, normal.x);
    float dash = step(0.45, fract(dot(uv * dims, tangent) / 14.0 - time * speed));
    vec3 dimmed = source.rgb * brightness;
    vec3 drawn = mix(dimmed, color, edge * dash);
    fragColor = vec4(mix(source.rgb, drawn, amount), max(source.a, edge * dash * amount));
}
