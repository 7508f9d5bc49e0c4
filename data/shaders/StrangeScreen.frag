#version 330 core
// StrangeScreen: the picture on a screen of round cells, cellCount across, over backgroundColor.
// Each cell shows the colour under it as a dot that grows with its brightness; the dots drift and
// breathe with time (seconds since start, so the screen moves while the global time is frozen).
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float cellCount;
uniform vec4 backgroundColor;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    float cellSize = dims.x / max(cellCount, 1.0);
    vec2 pixel = texCoordVarying * dims;
    vec2 cell = floor(pixel / cellSize);
    vec2 wobble = vec2(sin(time * 1.7 + cell.y * 0.9), cos(time * 1.3 + cell.x * 0.8)) * 0.12;
    vec2 centre = (cell + 0.5 + wobble) * cellSize;
    vec4 colour = texture(tex, clamp(centre / dims, 0.0, 1.0));
    float luma = dot(colour.rgb, vec3(0.299, 0.587, 0.114));
    float breathe = 0.04 * sin(time * 2.3 + dot(cell, vec2(0.37, 0.61)) * 6.0);
    float radius = (0.22 + 0.2 * luma + breathe) * cellSize;
    float d = length(pixel - centre);
    float inside = 1.0 - smoothstep(radius - 1.0, radius + 1.0, d);
    // A faint glow ring makes the dots read as lit phosphor.
    float glow = exp(-max(d - radius, 0.0) / (0.15 * cellSize)) * 0.25 * (1.0 - inside);
    vec3 rgb = mix(backgroundColor.rgb, colour.rgb, inside) + colour.rgb * glow;
    fragColor = vec4(clamp(rgb, 0.0, 1.0), mix(backgroundColor.a, colour.a, inside));
}
