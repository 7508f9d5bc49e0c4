/*
 * Collects labelled frames and draws them as a grid into one PNG. Adding only appends; saving
 * sizes the image from the number of entries, then for each one blends the pixels over a
 * checkerboard and has drawText rasterise the label below. Entries fill the rows from left to
 * right in the order they were added.
 */
#include "tests/effects/filters/FilterContactSheet.h"

#include <iostream>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_easy_font.h>
#include <stb/stb_image_write.h>

namespace halcyra::test {
namespace {

constexpr int kGap = 6;
// Room for both label lines: the second starts 26 rows below the tile, which leaves it 14 of these
// 40.
constexpr int kLabelHeight = 40;
// Fills the quads stb_easy_font makes for `text` into the RGBA image, `scale` times enlarged.
void drawText(std::vector<uint8_t>& image, int width, int height, int left, int top, const std::string& text,
              int scale) {
    std::vector<char> buffer(text.size() * 300 + 64);
    const int quads = stb_easy_font_print(0, 0, const_cast<char*>(text.c_str()), nullptr, buffer.data(),
                                          static_cast<int>(buffer.size()));
    const float* vertices = reinterpret_cast<const float*>(buffer.data());  // x, y, z, colour: 16 bytes each
    for (int q = 0; q < quads; ++q) {
        // A quad is 16 floats, four to a vertex, so v[0], v[1] is one corner and v[8], v[9] the
        // opposite one.
        const float* v = vertices + q * 16;
        const int x0 = left + static_cast<int>(v[0]) * scale, y0 = top + static_cast<int>(v[1]) * scale;
        const int x1 = left + static_cast<int>(v[8]) * scale, y1 = top + static_cast<int>(v[9]) * scale;
        // Clipped to the image, not to the cell, so a long label can run into its neighbour's
        // strip.
        for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
                for (int ch = 0; ch < 4; ++ch) image[(static_cast<size_t>(y) * width + x) * 4 + ch] = 235;
    }
}

}  // namespace

ContactSheet::ContactSheet(int columns, int tileWidth, int tileHeight)
    : columns(columns), tileWidth(tileWidth), tileHeight(tileHeight) {}

void ContactSheet::add(const std::string& label, const Pixels& tile) {
    entries.push_back({label, tile});
}

bool ContactSheet::save(const std::filesystem::path& file) const {
    // Rounds up: 9 entries in 8 columns give (9 + 7) / 8 = 2 rows. The column count must not be 0.
    const int rows = (static_cast<int>(entries.size()) + columns - 1) / columns;
    const int cellWidth = tileWidth + kGap;
    const int cellHeight = tileHeight + kLabelHeight + kGap;
    const int width = columns * cellWidth + kGap;
    const int height = rows * cellHeight + kGap;
    std::vector<uint8_t> image(static_cast<size_t>(width) * height * 4, 40);
    for (size_t i = 3; i < image.size(); i += 4) image[i] = 255;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int left = kGap + static_cast<int>(i) % columns * cellWidth;
        const int top = kGap + static_cast<int>(i) / columns * cellHeight;
        const Pixels& p = entries[i].pixels;
        // Nothing is scaled: a larger frame is cropped to its top left part, a smaller one leaves
        // background showing.
        for (int y = 0; y < std::min(tileHeight, p.height); ++y) {
            for (int x = 0; x < std::min(tileWidth, p.width); ++x) {
                const Rgba c = p.at(x, y);
                // Transparent parts show over a checkerboard.
                const int checker = ((x / 8 + y / 8) % 2) ? 90 : 60;
                uint8_t* out = &image[(static_cast<size_t>(top + y) * width + left + x) * 4];
                // Colour 200 at alpha 128 over checker 60 gives (200 * 128 + 60 * 127) / 255 =
                // 130.
                for (int ch = 0; ch < 3; ++ch)
                    out[ch] = static_cast<uint8_t>((c[ch] * c[3] + checker * (255 - c[3])) / 255);
                out[3] = 255;
            }
        }
        // The first word group (up to a "{") large, the rest small on a second line.
        const std::string& label = entries[i].label;
        const size_t brace = label.find('{');
        drawText(image, width, height, left + 2, top + tileHeight + 5, label.substr(0, brace), 2);
        if (brace != std::string::npos)
            drawText(image, width, height, left + 2, top + tileHeight + 26, label.substr(brace), 1);
    }
    // Passing an error code keeps this from throwing; a folder that could not be made shows up as
    // the failed write below.
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (!stbi_write_png(file.c_str(), width, height, 4, image.data(), width * 4)) {
        std::cerr << "Could not write " << file << "\n";
        return false;
    }
    return true;
}

}  // namespace halcyra::test
