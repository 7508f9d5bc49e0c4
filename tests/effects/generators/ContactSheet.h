#pragma once
// A labelled grid of equally sized RGBA frames, written as a PNG into HALCYRA_SCREENSHOT_DIR.
#include <cstdint>
#include <string>
#include <vector>

namespace halcyra::test {

class ContactSheet {
public:
    ContactSheet(int columns, int tileWidth, int tileHeight);
    // The next tile (rows top first), with a caption drawn in its top-left corner.
    void add(const std::vector<uint8_t>& rgba, const std::string& caption);
    // Writes `fileName` into HALCYRA_SCREENSHOT_DIR when it is set; false when not written.
    bool save(const std::string& fileName) const;

private:
    void drawText(int x, int y, const std::string& text);

    int columns;
    int tileWidth;
    int tileHeight;
    int count = 0;
    int width;
    int height = 0;
    std::vector<uint8_t> pixels;
};

}  // namespace halcyra::test
