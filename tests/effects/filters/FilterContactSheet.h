#pragma once
// A contact sheet for looking at effects: equal tiles in rows, each with a label under it, saved
// as a PNG.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/effects/generators/EffectTestSupport.h"

namespace halcyra::test {

class ContactSheet {
public:
    ContactSheet(int columns, int tileWidth, int tileHeight);
    // Appends `tile` (cropped or padded to the tile size) with `label` under it.
    void add(const std::string& label, const Pixels& tile);
    // Writes the sheet; false (with a message on stderr) when it cannot be written.
    bool save(const std::filesystem::path& file) const;

private:
    struct Entry {
        std::string label;
        Pixels pixels;
    };
    int columns, tileWidth, tileHeight;
    std::vector<Entry> entries;
};

}  // namespace halcyra::test
