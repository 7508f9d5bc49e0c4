/*
 * Collects frames side by side in one growing RGBA image and writes it out as a PNG. Each add()
 * picks the next grid cell, extends the shared pixel buffer if a new row starts, copies the frame
 * in and then has drawText() paint the caption over it. save() writes whatever has been added so
 * far and changes nothing.
 */
#include "tests/effects/generators/ContactSheet.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_easy_font.h>
#include <stb/stb_image_write.h>

namespace halcyra::test {

ContactSheet::ContactSheet(int columns, int tileWidth, int tileHeight)
    : columns(columns), tileWidth(tileWidth), tileHeight(tileHeight), width(columns * tileWidth) {}

void ContactSheet::add(const std::vector<uint8_t>& rgba, const std::string& caption) {
    // Cells fill left to right, then down: with 3 columns of 320x180 tiles, the fifth tile (count
    // 4) lands at x0 = 320, y0 = 180.
    const int x0 = (count % columns) * tileWidth;
    const int y0 = (count / columns) * tileHeight;
    ++count;
    height = std::max(height, y0 + tileHeight);
    // The width never changes, so growing only appends rows and earlier tiles keep their offsets.
    pixels.resize(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < tileHeight; ++y)
        for (int x = 0; x < tileWidth; ++x) {
            const size_t from = (static_cast<size_t>(y) * tileWidth + x) * 4;
            const size_t to = (static_cast<size_t>(y0 + y) * width + x0 + x) * 4;
            // A frame with too few bytes leaves the rest of its tile at zero.
            if (from + 3 >= rgba.size()) continue;
            std::copy_n(rgba.begin() + static_cast<long>(from), 4, pixels.begin() + static_cast<long>(to));
            // Forces the copied pixel opaque, so a transparent frame's colours stay visible in the
            // PNG.
            pixels[to + 3] = 255;
        }
    drawText(x0 + 4, y0 + 4, caption);
}

void ContactSheet::drawText(int x, int y, const std::string& text) {
    // stb_easy_font gives quads of a 7-pixel-high font; they are drawn twice as large, in white on
    // a dark band so every scene keeps the caption legible.
    static char buffer[60000];
    const int quads = stb_easy_font_print(0, 0, const_cast<char*>(text.c_str()), nullptr, buffer, sizeof(buffer));
    const int textWidth = stb_easy_font_width(const_cast<char*>(text.c_str())) * 2;
    auto fill = [&](int x0, int y0, int x1, int y1, uint8_t value, bool blend) {
        for (int py = std::max(y0, 0); py < std::min(y1, height); ++py)
            for (int px = std::max(x0, 0); px < std::min(x1, width); ++px) {
                uint8_t* p = &pixels[(static_cast<size_t>(py) * width + px) * 4];
                for (int c = 0; c < 3; ++c) p[c] = blend ? static_cast<uint8_t>(p[c] / 3) : value;
            }
    };
    // Darkens the band to a third of its brightness: 14 pixels of doubled glyph height plus a
    // margin of 3.
    fill(x - 3, y - 3, x + textWidth + 3, y + 17, 0, true);
    const float* v = reinterpret_cast<const float*>(buffer);
    for (int q = 0; q < quads; ++q) {
        const float* quad = v + q * 16;  // four vertices of x, y, z and a packed colour
        const int qx0 = x + static_cast<int>(quad[0] * 2);
        const int qy0 = y + static_cast<int>(quad[1] * 2);
        // Floats 8 and 9 are the third vertex, the corner opposite the first.
        const int qx1 = x + static_cast<int>(quad[8] * 2);
        const int qy1 = y + static_cast<int>(quad[9] * 2);
        fill(qx0, qy0, qx1, qy1, 255, false);
    }
}

bool ContactSheet::save(const std::string& fileName) const {
    const char* dir = std::getenv("HALCYRA_SCREENSHOT_DIR");
    if (!dir || !*dir || pixels.empty()) return false;
    std::filesystem::create_directories(dir);
    const std::string path = (std::filesystem::path(dir) / fileName).string();
    return stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4) != 0;
}

}  // namespace halcyra::test
