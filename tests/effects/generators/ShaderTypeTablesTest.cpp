/*
 * Pins the tables that turn a stored generator index into a shader type, a type into its display
 * name, and a type into whether it reacts to audio. The expected order and audio set are written
 * out by hand, so a change to the engine's tables shows up here as a mismatch. Both tests also run
 * past the ends of the valid ranges, where a lookup must still give a defined answer.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/effects/generators/ShaderTypes.h"

namespace {

// The generator order as stored in users' files (index: type); 0 where an index has no type.
const ShaderType generatorOrder[105] = {
    46,  44,  43,  42,  37,  36,  32,  30,  29,  23,  20,  0,   24,  26,  25,  27,  28,  15,  16,  17,  18,
    19,  47,  48,  50,  57,  64,  0,   66,  67,  69,  72,  79,  81,  82,  83,  84,  85,  88,  91,  93,  96,
    97,  98,  99,  100, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 119, 121,
    122, 123, 126, 127, 132, 134, 135, 136, 138, 139, 140, 141, 144, 0,   146, 147, 148, 150, 152, 153, 154,
    155, 163, 164, 165, 167, 168, 169, 174, 175, 176, 177, 178, 179, 180, 183, 184, 185, 186, 187, 188, 189,
};

// Membership does not depend on having a name: 65 is in this set, yet its name is "Unknown
// Shader".
const std::set<ShaderType> audioReactive = {16,  17,  18,  46,  65,  100, 105, 109, 110, 111, 126, 134, 140, 141,
                                            142, 150, 152, 154, 155, 164, 168, 169, 184, 185, 186, 187, 188, 189};

TEST(ShaderTypeTables, EveryGeneratorIndexMapsToItsTypeAndName) {
    // Two indices beyond each end are tried as well; they must map to type 0 and share its name.
    for (ShaderSourceType index = -2; index <= 106; ++index) {
        const bool inRange = index >= 0 && index <= 104;
        const ShaderType expected = inRange ? generatorOrder[index] : 0;
        EXPECT_EQ(shaderTypeForSourceType(index), expected) << index;
        EXPECT_EQ(shaderSourceTypeName(index), shaderTypeName(expected)) << index;
    }
    const std::pair<ShaderSourceType, const char*> names[] = {
        {0, "Frequency Visualizer"}, {11, "Select Shader"},   {21, "Galaxy"},         {45, "Glitch Audio"},
        {76, "Select Shader"},       {104, "Audio Pendulum"}, {105, "Select Shader"},
    };
    for (auto [index, name] : names) EXPECT_EQ(shaderSourceTypeName(index), name) << index;

    std::set<ShaderType> generators;
    for (ShaderSourceType index = 0; index <= 104; ++index) {
        const ShaderType type = shaderTypeForSourceType(index);
        if (type == 0) continue;
        EXPECT_NE(shaderTypeName(type), "Unknown Shader") << index;
        generators.insert(type);
    }
    // Of the 105 indices, 11, 27 and 76 have no type, which leaves 102. A type listed twice would
    // make the set smaller.
    EXPECT_EQ(generators.size(), 102u);  // no type twice
}

TEST(ShaderTypeTables, AudioReactiveSetAndNamesCoverEveryNumber) {
    int named = 0;
    for (ShaderType type = -5; type <= 195; ++type) {
        EXPECT_EQ(isAudioReactiveType(type), audioReactive.count(type) == 1) << type;
        const std::string name = shaderTypeName(type);
        EXPECT_FALSE(name.empty()) << type;
        if (type >= 1 && type <= 189 && name != "Unknown Shader") ++named;
    }
    // Of the numbers 1 to 189, the four without a name are 51, 65, 70 and 145, and 189 - 4 = 185.
    EXPECT_EQ(named, 185);  // the 184 classes and the name kept for 130
    const std::pair<ShaderType, const char*> names[] = {
        {0, "Select Shader"},    {51, "Unknown Shader"}, {65, "Unknown Shader"},  {70, "Unknown Shader"},
        {145, "Unknown Shader"}, {-1, "Unknown Shader"}, {190, "Unknown Shader"}, {130, "SpiralWhirlpool"},
        {18, "Mountains"},       {20, "Mountains"},      {26, "Fractal"},         {109, "Fractal"},
        {2, "Retro Blur"},       {101, "Blur"},          {124, "Background"},     {172, "Lighten"},
    };
    for (auto [type, name] : names) EXPECT_EQ(shaderTypeName(type), name) << type;
}

}  // namespace
