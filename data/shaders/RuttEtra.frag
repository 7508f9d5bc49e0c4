#version 330 core
// RuttEtra: a scan-line synthesiser. lines horizontal lines, spread over yScale of the height,
// each lifted by the brightness beneath it (extrusion of the height at full white) and drawn
// lineWidth pixels thick in the input's colour times brightness, on black. Under each line its
// band is filled black by fillOpacity, hiding the lines behind it.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float lines;
uniform float lineWidth;
uniform float extrusion;
uniform float yScale;
uniform float brightness;
uniform float fillOpacity;

in vec2 texCoordVarying;
out vec4 fragColor;

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    vec2 pixel = texCoordVarying * dims;
    float count = max(lines, 1.0);
    float span = dims.y * yScale;
    float spacing = span / count;
    float top = (dims.y - span) * 0.5;
    float lift = extrusion * dims.y;
    // Lines whose base lies up to `lift` below this pixel can reach it; nearer lines are in front.
    int first = int(floor((pixel.y - top) / spacing)) - 1;
    int reach = int(min(ceil(lift / spacing) + 2.0, 24.0));
    vec3 rgb = vec3(0.0);
    float alpha = 0.0;
    for (int k = first; k <= first + reach; ++k) {
        if (k < 0 || float(k) >= count) continue;
        float base = top + (float(k) + 0.5) * spacing;
        vec4 under = texture(tex, clamp(vec2(texCoordVarying.x, base / dims.y), 0.0, 1.0));
        float luma = dot(under.rgb, vec3(0.299, 0.587, 0.114));
        float y = base - luma * lift;
        float d = abs(pixel.y - y);
        if (d <= lineWidth * 0.5) {
            float core = 1.0 - smoothstep(lineWidth * 0.25, lineWidth * 0.5 + 0.5, d);
            rgb = mix(rgb, min(under.rgb * brightness, 1.0), max(core, 0.35));
            alpha = max(alpha, under.a);
        } else if (pixel.y > y && pixel.y < base + spacing) {
            rgb = mix(rgb, vec3(0.0), fillOpacity);
            alpha = max(alpha, fillOpacity * under.a);
        }
    }
    fragColor = vec4(rgb, alpha);
}
