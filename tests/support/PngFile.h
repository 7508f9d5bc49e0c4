#pragma once
// Writes pictures made by the tests as PNG files (stb_image_write of Debian's libstb).
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace halcyra::test {

// rgba: width * height * 4 values, top row first.
inline bool writePng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba) {
    return stbi_write_png(path.string().c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

// Saves a picture into HALCYRA_SCREENSHOT_DIR when that is set; does nothing otherwise.
inline void saveScreenshot(const std::string& name, int width, int height, const std::vector<uint8_t>& rgba) {
    const char* dir = std::getenv("HALCYRA_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    std::filesystem::create_directories(dir);
    writePng(std::filesystem::path(dir) / (name + ".png"), width, height, rgba);
}

}  // namespace halcyra::test
