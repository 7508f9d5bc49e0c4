#include "engine/library/FontLibrary.h"

#include <algorithm>
#include <filesystem>

#include "engine/kit/ofUtils.h"

FontLibrary& FontLibrary::instance() {
    static FontLibrary* library = new FontLibrary();
    return *library;
}

void FontLibrary::loadEditorFonts() {
    fonts.clear();
    ofDirectory folder("fonts/editor");
    folder.allowExt("ttf");
    folder.allowExt("otf");
    folder.listDir();
    for (const auto& path : folder.getFiles()) fonts.emplace_back(path.stem().string(), path.string());
    std::sort(fonts.begin(), fonts.end());
}
