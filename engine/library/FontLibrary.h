#pragma once
// The editor fonts of the data folder's "fonts/editor" as (name, path) pairs sorted by name; text
// sources and text effects choose their fonts from this list by index or by name.
//
// Threads: filled during engine start-up on the starting thread, before the engine thread runs;
// only read afterwards.
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ImFont;

// The Dear ImGui fonts of the engine-side controls by role; any slot may be empty (the current
// font is then kept).
struct GuiFontSet {
    ImFont* headingFont = nullptr;
    ImFont* titleFont = nullptr;
    ImFont* subHeadingFont = nullptr;
    ImFont* buttonFont = nullptr;
    ImFont* gridFont = nullptr;  // the picker grid's labels
    ImFont* tileFont = nullptr;  // the catalogue browsers' tiles
};

class FontLibrary {
public:
    static FontLibrary& instance();

    // Lists the folder again: every file is a font, named by its file name up to its last "."
    // ("Mono.Bold.ttf" gives "Mono.Bold"), with its absolute path. A missing folder gives an empty
    // list. The list is replaced, so an engine started twice does not list its fonts twice.
    void loadEditorFonts();
    const std::vector<std::pair<std::string, std::string>>& editorFonts() const { return editorFontList; }
    const std::vector<std::string>& editorFontNames() const { return names; }
    // The path of the font with exactly that name (letter case counts), else an empty text.
    std::string editorFontPath(const std::string& name) const;

    // Attached by a host that draws the engine-side controls; the program's Qt interface does not.
    std::shared_ptr<GuiFontSet> fonts;

private:
    FontLibrary() = default;
    std::vector<std::pair<std::string, std::string>> editorFontList;
    std::vector<std::string> names;
};
