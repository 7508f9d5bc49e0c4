#version 330 core
// Bubbles: soap bubbles rising through layers of depth, their thin films shimmering with
// interference colours, near ones large and sharp, far ones small and faded.
//   maxIterations  layers of bubbles (4 to 24); nearPlane: how close the first layer is
//   fadeIntensity, bubbleOpacity, bubbleSize, bubbleSpeed, colorIntensity, lightIntensity
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float maxIterations;
uniform float nearPlane;
uniform float fadeIntensity;
uniform float bubbleOpacity;
uniform float bubbleSize;
uniform float bubbleSpeed;
uniform float colorIntensity;
uniform float lightIntensity;

in vec2 texCoordVarying;
out vec4 fragColor;

vec2 hash2(vec2 p)
{
    vec3 q = fract(p.xyx * vec3(0.1031, 0.1030, 0.0973));
    q += dot(q, q.yzx + 33.33);
    return fract((q.xx + q.yz) * q.zy);
}

// Thin-film colour for a film thickness (in arbitrary units).
vec3 film(float d)
{
    vec3 t = fract(d * vec3(1.0, 1.15, 1.3) + vec3(0.0, 0.2, 0.4));
    t = abs(t * 2.0 - 1.0);
    return t * t * (3.0 - 2.0 * t);  // a smooth triangle wave: cheaper than three cosines
}

void main()
{
    vec2 p = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    p.y = -p.y;
    vec3 col = mix(vec3(0.02, 0.05, 0.09), vec3(0.0, 0.12, 0.2), p.y + 0.5);
    int layers = int(clamp(maxIterations, 4.0, 24.0));
    // Far layers first, so near bubbles cover them; each nearer layer is a step less faded.
    float fadeStep = exp(fadeIntensity * 0.3);
    float fade = exp(-float(layers - 1) * fadeIntensity * 0.3) / fadeStep;
    for (int i = layers - 1; i >= 0; --i) {
        fade *= fadeStep;
        float z = nearPlane * 0.25 + float(i) * 0.35;
        float scale = 1.0 / z;
        vec2 q = p / scale * 2.0 + vec2(float(i) * 3.7, time * bubbleSpeed * 2.0 + float(i) * 1.3);
        vec2 id = floor(q);
        vec2 h = hash2(id + float(i) * 11.0);
        if (h.x > 0.45) continue;
        vec2 c = id + 0.5 + (h - 0.5) * 0.5;
        float r = (0.15 + 0.25 * h.y) * bubbleSize * 1.6;
        c.x += sin(time * bubbleSpeed * 3.0 + h.y * 6.28) * 0.15;
        float d = length(q - c) / r;
        if (d < 1.0) {
            float d2 = d * d;
            float rim = d2 * d2 * d2;  // the film shows at the edge, where we look along it
            vec2 n = (q - c) / r;
            float thickness = h.x * 3.0 + n.y * 0.8 + time * 0.1;
            vec3 c0 = film(thickness) * colorIntensity * 0.6;
            vec2 toLight = n - vec2(-0.4, 0.45);
            float spot = max(1.0 - dot(toLight, toLight) * 40.0, 0.0);
            float highlight = spot * spot * lightIntensity;  // a soft window reflection
            float alpha = clamp((rim * 0.8 + 0.08) * bubbleOpacity * fade, 0.0, 1.0);
            col = mix(col, c0, alpha);
            col += vec3(1.0) * highlight * fade * 0.5;
        }
    }
    fragColor = vec4(1.0 - exp(-col * 1.5), 1.0);
}
