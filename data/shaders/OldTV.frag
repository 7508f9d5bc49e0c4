#version 330 core
// OldTV: the frame on a worn cathode-ray set: a curved screen with rounded, darkened corners and
// black beyond its glass, fine scan lines, a faint band rolling up the picture, grain and slight
// red and blue fringes.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(vec2 p)
{
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    // The glass bulges: the picture is pulled in towards the edges.
    vec2 p = texCoordVarying * 2.0 - 1.0;
    p *= 1.0 + 0.08 * dot(p, p) * vec2(0.6, 1.0);
    vec2 uv = p * 0.5 + 0.5;
    vec2 edge = smoothstep(vec2(0.0), vec2(0.01), uv) * smoothstep(vec2(0.0), vec2(0.01), 1.0 - uv);
    float onScreen = edge.x * edge.y;
    float fringe = 1.5 / dims.x;
    vec3 colour = vec3(texture(tex, uv + vec2(fringe, 0.0)).r, texture(tex, uv).g,
                       texture(tex, uv - vec2(fringe, 0.0)).b);
    float scan = 0.8 + 0.2 * sin(texCoordVarying.y * dims.y * 3.14159265);
    float roll = 1.0 + 0.06 * smoothstep(0.9, 1.0, sin(uv.y * 5.0 + time * 1.3));
    float grain = (hash(floor(texCoordVarying * dims) + fract(time) * 91.0) - 0.5) * 0.08;
    float vignette = clamp(1.0 - 0.35 * dot(p * vec2(0.8, 1.0), p * vec2(0.8, 1.0)), 0.0, 1.0);
    colour = (colour * scan * roll + grain) * vignette * onScreen;
    fragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
