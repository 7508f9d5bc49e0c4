/*
 * Translates between the numbers that identify effects and answers questions about them. Two
 * numberings meet here: a ShaderType selects a name, while a ShaderSourceType is a position in the
 * generator list that leads to a ShaderType. A source index therefore goes through generatorOrder
 * first, and the result then goes through typeNames. The tables are constant and the functions
 * keep no state, so they can be called in any order.
 */
#include "engine/effects/generators/ShaderTypes.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {
// Indexed by ShaderType. Empty entries are numbers that were never given a class; they stay free
// because the numbers are stored in users' files.
constexpr std::array<std::string_view, 190> typeNames = {
    "Select Shader",
    "HSB",  // 1
    "Retro Blur",  // 2
    "Pixelate",  // 3
    "Glitch",  // 4
    "Mirror",  // 5
    "Transform",  // 6
    "Feedback",  // 7
    "ASCII",  // 8
    "Kaleidoscope",  // 9
    "Tile",  // 10
    "Mix",  // 11
    "RGBShift",  // 12
    "Wobble",  // 13
    "Slider",  // 14
    "Rings",  // 15
    "Waveform",  // 16
    "Bumper",  // 17
    "Mountains",  // 18
    "Galaxy",  // 19
    "Mountains",  // 20
    "Dither",  // 21
    "Color Spin",  // 22
    "Rubiks",  // 23
    "Plasma",  // 24
    "Fuji",  // 25
    "Fractal",  // 26
    "Clouds",  // 27
    "Melter",  // 28
    "Octahedron",  // 29
    "Disco",  // 30
    "Liquid",  // 31
    "Triangle Land",  // 32
    "Sobel",  // 33
    "Color Pass",  // 34
    "Fish Eye",  // 35
    "Psycurves",  // 36
    "Tissue",  // 37
    "Half Tone",  // 38
    "Crosshatch",  // 39
    "Masker",  // 40
    "Luma Mask",  // 41
    "Dancing Squares",  // 42
    "Plasma Two",  // 43
    "Curly",  // 44
    "Color Mask",  // 45
    "Frequency Visualizer",  // 46
    "Warp",  // 47
    "Hilbert",  // 48
    "16bit",  // 49
    "Color Overlay",  // 50
    "",  // 51
    "Sliding Frame",  // 52
    "Static Frame",  // 53
    "Gameboy",  // 54
    "Paint",  // 55
    "Triple",  // 56
    "Vertex",  // 57
    "Bounce",  // 58
    "Circle Path",  // 59
    "VHS",  // 60
    "Canny",  // 61
    "Snowfall",  // 62
    "Texture Masker",  // 63
    "Limbo",  // 64
    "",  // 65
    "Smoke Ring",  // 66
    "Swirling Soul",  // 67
    "Cubify",  // 68
    "Gyroids",  // 69
    "",  // 70
    "ColorSwap",  // 71
    "Cyber Run",  // 72
    "Color Steps",  // 73
    "Multi-Mix",  // 74
    "Rotate",  // 75
    "Switcher",  // 76
    "Overlay",  // 77
    "Pie Split",  // 78
    "Full House",  // 79
    "Blend",  // 80
    "Reflector",  // 81
    "Warpspeed",  // 82
    "Core",  // 83
    "Vortex Cubes",  // 84
    "Twister",  // 85
    "OldTV",  // 86
    "1b-Dither",  // 87
    "DirtyPlasma",  // 88
    "PixelPlay",  // 89
    "Swirl",  // 90
    "Isofractal",  // 91
    "On Off",  // 92
    "Motion Blur",  // 93
    "Digital",  // 94
    "Glitch RGB",  // 95
    "Glowing Rings",  // 96
    "Mist",  // 97
    "Fibers",  // 98
    "Chrome Grill",  // 99
    "Glitch Audio",  // 100
    "Blur",  // 101
    "Outline",  // 102
    "Cosmos",  // 103
    "Floating Sparks",  // 104
    "Blocks",  // 105
    "Cloudy Shapes",  // 106
    "Space Rings",  // 107
    "Britpop",  // 108
    "Fractal",  // 109
    "Flicker Audio",  // 110
    "Disco Audio",  // 111
    "ColorWheel",  // 112
    "Perplexion",  // 113
    "Octagrams",  // 114
    "Heptagons",  // 115
    "Breathe",  // 116
    "Aerogel",  // 117
    "Scratchy",  // 118
    "Diffractor",  // 119
    "Autotangent",  // 120
    "Plasmor",  // 121
    "Colored Drops",  // 122
    "Simple Shape",  // 123
    "Background",  // 124
    "Comicbook",  // 125
    "Simple Bars",  // 126
    "Spiral",  // 127
    "Web",  // 128
    "Stellar",  // 129
    "SpiralWhirlpool",  // 130
    "StrangeScreen",  // 131
    "Companions",  // 132
    "Wavy",  // 133
    "PixelAudioParty",  // 134
    "CloudyTunnel",  // 135
    "Fireflies",  // 136
    "GodRay",  // 137
    "Accretion",  // 138
    "Flaming",  // 139
    "GlowBeat",  // 140
    "Synthwave",  // 141
    "SpectrumClash",  // 142
    "StrawberryWine",  // 143
    "Glassy",  // 144
    "",  // 145
    "Synthfly",  // 146
    "ElectricEels",  // 147
    "Bubbles",  // 148
    "Diffusion",  // 149
    "AudioBall",  // 150
    "CircleMix",  // 151
    "AudioGlowBars",  // 152
    "Lava",  // 153
    "AudioOscillator",  // 154
    "AudioGraph",  // 155
    "Stage",  // 156
    "RetroPC",  // 157
    "CircleBlur",  // 158
    "Windows",  // 159
    "RuttEtra",  // 160
    "Neon",  // 161
    "Scrapbook",  // 162
    "Flocking",  // 163
    "Audio Cymatics",  // 164
    "Aurora",  // 165
    "Crystal Kaleidoscope",  // 166
    "Cyber Warehouse",  // 167
    "Audio Aurora",  // 168
    "Audio Pulse Grid",  // 169
    "Chroma Compass",  // 170
    "Solar Wave",  // 171
    "Lighten",  // 172
    "Darken",  // 173
    "Iridescent",  // 174
    "DiscoSun",  // 175
    "MarbleCaves",  // 176
    "Silk",  // 177
    "Gemfield",  // 178
    "MarbleFlow",  // 179
    "Ferro",  // 180
    "Match Blend",  // 181
    "Mask",  // 182
    "RisoColumns",  // 183
    "Audio Silk",  // 184
    "Audio Prism",  // 185
    "Audio Suminagashi",  // 186
    "Audio Phase Portrait",  // 187
    "Audio Rain",  // 188
    "Audio Pendulum",  // 189
};

// Indexed by ShaderSourceType; 0 marks an index without a generator type.
constexpr std::array<ShaderType, 105> generatorOrder = {
    46,  44,  43,  42,  37,  36,  32,  30,  29,  23,  20,  0,   24,  26,  25,  27,  28,  15,  16,  17,  18,
    19,  47,  48,  50,  57,  64,  0,   66,  67,  69,  72,  79,  81,  82,  83,  84,  85,  88,  91,  93,  96,
    97,  98,  99,  100, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 119, 121,
    122, 123, 126, 127, 132, 134, 135, 136, 138, 139, 140, 141, 144, 0,   146, 147, 148, 150, 152, 153, 154,
    155, 163, 164, 165, 167, 168, 169, 174, 175, 176, 177, 178, 179, 180, 183, 184, 185, 186, 187, 188, 189,
};

// Sorted; 65 stays listed although it has no class.
constexpr std::array<ShaderType, 28> audioReactiveTypes = {
    16, 17, 18, 46, 65, 100, 105, 109, 110, 111, 126, 134, 140, 141, 142,
    150, 152, 154, 155, 164, 168, 169, 184, 185, 186, 187, 188, 189,
};
}  // namespace

// Type 0 gives "Select Shader", while an empty entry such as 51 and a number past the end such as
// 190 both give "Unknown Shader". Names are not unique: 18 and 20 are both "Mountains", and 26 and
// 109 are both "Fractal", so a name cannot be turned back into a type.
std::string shaderTypeName(ShaderType type) {
    // The tests run from left to right, so the table is read only once the number is known to lie
    // between 0 and 189. Enlarging the array without adding names would leave empty entries at its
    // end, which also take this branch.
    if (type < 0 || static_cast<size_t>(type) >= typeNames.size() || typeNames[type].empty())
        return "Unknown Shader";
    return std::string(typeNames[type]);
}

// Position 17 gives type 15, and position 98 gives type 183. A result of 0 can mean an index
// outside 0 to 104 or a listed position that holds 0, and the caller cannot tell which. Inserting
// an entry in the middle of the table would shift the type of each later position.
ShaderType shaderTypeForSourceType(ShaderSourceType index) {
    if (index < 0 || static_cast<size_t>(index) >= generatorOrder.size()) return 0;
    return generatorOrder[index];
}

bool hasGenerator(ShaderSourceType index) {
    // Positions 27 and 76 hold 0 in the table, but 45 holds type 100 and still gets false, so a
    // nonzero type does not prove that a generator exists. The exceptions are written as positions
    // and must be updated by hand if the table is reordered.
    return index >= 0 && static_cast<size_t>(index) < generatorOrder.size() && index != 27 && index != 45 &&
           index != 76;
}

// An index outside the list becomes type 0 on the way, so it yields "Select Shader" and not
// "Unknown Shader". Index 98 becomes 183 and then "RisoColumns".
std::string shaderSourceTypeName(ShaderSourceType index) {
    return shaderTypeName(shaderTypeForSourceType(index));
}

// Expects a ShaderType, not a source index, and mixing them up gives wrong answers without an
// error: type 17 is listed as reactive, but source index 17 stands for type 15, which is not.
bool isAudioReactiveType(ShaderType type) {
    // Binary search relies on ascending order, so a number added out of place could make lookups
    // miss entries. The declared array size must also equal the number of entries, because spare
    // slots would be filled with zeros at the end and break the order.
    return std::binary_search(audioReactiveTypes.begin(), audioReactiveTypes.end(), type);
}
