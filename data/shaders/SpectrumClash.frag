#version 330 core
// SpectrumClash: the frame in the attribute cells of an old home computer: each 8 x 8 pixel cell
// holds just two colours of the eight-colour palette (ink and paper), both bright or both not;
// each pixel takes ink or paper by whether it is lighter than its cell's average.
uniform sampler2D tex;
uniform vec2 dimensions;

in vec2 texCoordVarying;
out vec4 fragColor;

// The nearest palette colour: each channel on or off.
vec3 quantise(vec3 c)
{
    return step(vec3(0.5), c);
}

float luma(vec3 c)
{
    return dot(c, vec3(0.299, 0.587, 0.114));
}

void main()
{
    vec2 dims = max(dimensions, vec2(1.0));
    vec2 cell = floor(texCoordVarying * dims / 8.0) * 8.0;
    // Nine samples of the cell: its mean and its lightest and darkest colour.
    vec3 mean = vec3(0.0), lightest = vec3(0.0), darkest = vec3(1.0);
    float lightLuma = -1.0, darkLuma = 2.0;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            vec3 s = texture(tex, (cell + vec2(1.5 + 2.5 * float(i), 1.5 + 2.5 * float(j))) / dims).rgb;
            float l = luma(s);
            mean += s;
            if (l > lightLuma) { lightLuma = l; lightest = s; }
            if (l < darkLuma) { darkLuma = l; darkest = s; }
        }
    }
    mean /= 9.0;
    vec4 here = texture(tex, texCoordVarying);
    vec3 ink = quantise(lightest);
    vec3 paper = quantise(darkest);
    vec3 colour = luma(here.rgb) > luma(mean) + 0.02 ? ink : paper;
    float bright = step(0.8, max(max(mean.r, mean.g), mean.b));
    fragColor = vec4(colour * mix(215.0 / 255.0, 1.0, bright), 1.0);
}
