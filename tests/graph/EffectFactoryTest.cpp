/*
 * Sweeps the shader type numbers through the graph service's makeShader and checks, from the
 * returned pointer and the printed text, that a number gives either a shader reporting that type
 * or a null with a matching log line.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/graph/ShaderChainerService.h"
#include "tests/graph/GraphTestSupport.h"

namespace halcyra::test {
namespace {

TEST(EffectFactory, EveryNumberWithoutABuiltClassGivesNothingWithALogLine) {
    ShaderChainerService* graph = ShaderChainerService::getService();
    int unavailable = 0;
    int unknown = 0;
    // Starts at -1 and stops at 190 so that the numbers just outside 1 to 189 are tried too.
    for (ShaderType type = -1; type <= 190; ++type) {
        std::shared_ptr<Shader> made;
        std::string log = captureStdout([&] { made = graph->makeShader(type, "id", nlohmann::json::object()); });
        if (made) {
            EXPECT_EQ(made->type(), type);
            continue;
        }
        const bool hasClass =
            type >= 1 && type <= 189 && type != 51 && type != 65 && type != 70 && type != 130 && type != 145;
        if (hasClass) {
            EXPECT_NE(
                log.find(formatString("Shader type %d (%s) is not available", type, shaderTypeName(type).c_str())),
                std::string::npos)
                << log;
            ++unavailable;
        } else {
            EXPECT_NE(log.find(formatString("Unknown shader type %d", type)), std::string::npos) << log;
            ++unknown;
        }
    }
    EXPECT_EQ(unknown, 8);  // -1, 0, the five holes, 190
    // The loop lets a logged null pass for a type that has a class; this count is what fails the
    // test for it.
    EXPECT_EQ(unavailable, 0) << "every type with a class is built";
}

}  // namespace
}  // namespace halcyra::test
