#version 330 core
// DiscoSun: a mirror-ball sun of facets, throwing twisted rays that shimmer as it turns.
uniform sampler2D tex;
uniform float time;
uniform vec2 dimensions;
uniform float speed;
uniform float twist;
uniform float shimmer;
uniform float brightness;

in vec2 texCoordVarying;
out vec4 fragColor;

float hash(vec2 p)
{
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}

void main()
{
    vec2 uv = (texCoordVarying - 0.5) * vec2(dimensions.x / dimensions.y, 1.0);
    float r = length(uv);
    float a = atan(uv.y, uv.x);
    float t = time * speed;
    float R = 0.22;
    vec3 col;
    if (r < R) {
        // Facets of the ball: latitude and longitude cells on the sphere.
        float z = sqrt(R * R - r * r) / R;
        vec2 s = vec2(atan(uv.x, z * R) + t * 0.5, asin(uv.y / R));
        vec2 id = floor(s * vec2(8.0, 8.0));
        float glint = pow(hash(id + floor(t * 3.0 * shimmer)), 8.0);
        col = vec3(1.0, 0.75, 0.35) * (0.35 + 0.65 * z) + vec3(1.0) * glint * shimmer * 1.5;
    } else {
        float spiral = a + twist * log(r) * 1.5 - t * 0.4;
        float rays = pow(0.5 + 0.5 * cos(spiral * 12.0), 6.0);
        float sparkle = 0.7 + 0.3 * sin(r * 60.0 - t * 6.0 * shimmer);
        col = vec3(1.0, 0.5, 0.25) * rays * sparkle * 0.12 / (r * r * 6.0) + vec3(0.9, 0.4, 0.6) * 0.02 / r;
        col += vec3(0.06, 0.02, 0.1);
    }
    col *= brightness;
    fragColor = vec4(col / (1.0 + col * 0.3), 1.0);
}
