#version 330 core
// Web: the frame seen through a spider's web spun over the centre: twelve radial threads and
// rings between them, each thread a thin silvery line that bends the picture behind it like a
// lens. amount scales both the bending and the shine; 0 shows the frame as it is.
uniform sampler2D tex;
uniform vec2 dimensions;
uniform float time;
uniform float amount;

in vec2 texCoordVarying;
out vec4 fragColor;

const float SPOKES = 12.0;
const float TWO_PI = 6.28318531;

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    vec2 pixel = texCoordVarying * dims;
    vec2 p = pixel - 0.5 * dims;
    float r = length(p);
    float angle = atan(p.y, p.x);
    // Distance in pixels to the nearest spoke and to the nearest ring (rings sag between spokes).
    float sector = angle / TWO_PI * SPOKES;
    float spokeDistance = abs(fract(sector + 0.5) - 0.5) * TWO_PI / SPOKES * r;
    float ringSpacing = dims.y * 0.07;
    float sag = 0.12 * ringSpacing * sin(fract(sector) * 3.14159265);
    float ringPhase = (r + sag) / ringSpacing + 0.05 * sin(time * 0.7);
    float ringDistance = abs(fract(ringPhase + 0.5) - 0.5) * ringSpacing;
    float spoke = smoothstep(1.6, 0.0, spokeDistance);
    float ring = smoothstep(1.2, 0.0, ringDistance) * step(ringSpacing * 0.5, r);
    float thread = max(spoke, ring);
    // The picture behind a thread is pushed away from it, as through a thin glass rod.
    vec2 radial = r > 0.0 ? p / r : vec2(0.0);
    vec2 across = vec2(-radial.y, radial.x) * sign(fract(sector + 0.5) - 0.5);
    vec2 bend = (spoke * across + ring * radial) * 3.0 * amount;
    vec4 colour = texture(tex, (pixel + bend) / dims);
    float shine = thread * clamp(amount, 0.0, 1.0) * 0.6;
    fragColor = vec4(mix(colour.rgb, vec3(0.92, 0.95, 1.0), shine), max(colour.a, shine));
}
