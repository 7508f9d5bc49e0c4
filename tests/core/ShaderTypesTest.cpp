/*
 * Checks the shader type names and the generator order that leads into them, first by sample pairs
 * and then by a count over the whole range, so a lost entry shows even where no sample looks.
 */
#include <gtest/gtest.h>

#include "engine/effects/generators/ShaderTypes.h"

TEST(ShaderTypes, NamesCoverTheNumberingWithItsHolesAndTwins) {
    const std::pair<ShaderType, const char*> cases[] = {
        {0, "Select Shader"},    {1, "HSB"},         {51, "Unknown Shader"}, {65, "Unknown Shader"},
        {70, "Unknown Shader"},  {145, "Unknown Shader"}, {-1, "Unknown Shader"}, {190, "Unknown Shader"},
        {130, "SpiralWhirlpool"}, {18, "Mountains"},  {20, "Mountains"},      {26, "Fractal"},
        {109, "Fractal"},        {100, "Glitch Audio"}, {189, "Audio Pendulum"},
    };
    for (auto [type, name] : cases) EXPECT_EQ(shaderTypeName(type), name) << type;

    int named = 0;
    // The numbers without a name are 51, 65, 70 and 145, so 189 - 4 = 185. Twins count by number:
    // 18 and 20 each add one.
    for (ShaderType type = 1; type <= 189; ++type) named += shaderTypeName(type) != "Unknown Shader";
    EXPECT_EQ(named, 185);  // 184 classes plus the name kept for 130
}

TEST(ShaderTypes, GeneratorOrderMapsIndicesToTypes) {
    const std::pair<ShaderSourceType, ShaderType> cases[] = {
        {0, 46}, {21, 19}, {45, 100}, {104, 189}, {11, 0}, {27, 0}, {76, 0}, {105, 0}, {-1, 0},
    };
    for (auto [index, type] : cases) EXPECT_EQ(shaderTypeForSourceType(index), type) << index;
    EXPECT_EQ(shaderTypeName(shaderTypeForSourceType(21)), "Galaxy");

    int generators = 0;
    // Of these 105 indices, 11, 27 and 76 map to 0, which leaves 102.
    for (ShaderSourceType index = 0; index <= 104; ++index) generators += shaderTypeForSourceType(index) != 0;
    EXPECT_EQ(generators, 102);
}
