#pragma once
// The editor fonts of the data folder's "fonts/editor" as (name, path) pairs sorted by name.
#include <string>
#include <utility>
#include <vector>

class FontLibrary {
public:
    static FontLibrary& instance();

    // Rereads the folder; a missing folder gives an empty list.
    void loadEditorFonts();
    const std::vector<std::pair<std::string, std::string>>& editorFonts() const { return fonts; }

private:
    FontLibrary() = default;
    std::vector<std::pair<std::string, std::string>> fonts;
};
