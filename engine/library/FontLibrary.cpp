/*
 * Keeps the sorted list of editor fonts and looks up paths in it. Loading rebuilds the pairs and
 * then the plain names in the same order, so an index means the same font in both.
 */
#include "engine/library/FontLibrary.h"

#include <algorithm>
#include <filesystem>

#include "engine/kit/ofLog.h"
#include "engine/kit/ofUtils.h"

FontLibrary& FontLibrary::instance() {
    // Never deleted, so the reference stays valid even during static destruction at exit.
    static FontLibrary* library = new FontLibrary();
    return *library;
}

void FontLibrary::loadEditorFonts() {
    editorFontList.clear();
    names.clear();
    ofDirectory folder("fonts/editor");
    folder.listDir();
    std::error_code error;
    for (const auto& path : folder.getFiles()) {
        // The error_code form skips unreadable entries instead of throwing.
        if (!std::filesystem::is_regular_file(path, error)) continue;
        const std::string file = path.filename().string();
        const auto dot = file.rfind('.');
        editorFontList.emplace_back(dot == std::string::npos ? file : file.substr(0, dot),
                           std::filesystem::absolute(path, error).string());
    }
    // Stable, so fonts with equal names keep their listing order, and editorFontPath returns the
    // first of them.
    std::stable_sort(editorFontList.begin(), editorFontList.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, path] : editorFontList) names.push_back(name);
    if (editorFontList.empty()) ofLogWarning("FontLibrary") << "no editor fonts in \"" << ofToDataPath("fonts/editor") << "\"";
}

std::string FontLibrary::editorFontPath(const std::string& name) const {
    for (const auto& [fontName, path] : editorFontList)
        if (fontName == name) return path;
    return {};
}
