#include "engine/library/IconLibrary.h"

#include <algorithm>
#include <filesystem>

#include "engine/kit/ofLog.h"
#include "engine/kit/ofUtils.h"

IconLibrary& IconLibrary::instance() {
    static IconLibrary* library = new IconLibrary();
    return *library;
}

// The previews would only serve an engine-side icon picker, which nothing draws; they are located
// (previewPath) but not rendered.
IconLibrary::IconLibrary() {
    scanIcons();
}

void IconLibrary::scanIcons() {
    std::vector<std::shared_ptr<Icon>> found;
    ofDirectory images("images");
    images.listDir();
    std::error_code error;
    for (const auto& categoryPath : images.getFiles()) {
        if (!std::filesystem::is_directory(categoryPath, error)) continue;
        ofDirectory category(categoryPath.string());
        category.listDir();
        for (const auto& file : category.getFiles()) {
            if (!std::filesystem::is_regular_file(file, error)) continue;
            auto icon = std::make_shared<Icon>();
            icon->name = file.filename().string();
            icon->path = file.string();
            icon->previewPath = (std::filesystem::absolute(categoryPath, error) / "previews" / icon->name).string();
            icon->category = categoryPath.filename().string();
            found.push_back(icon);
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
    list = std::move(found);
    if (list.empty()) ofLogWarning("IconLibrary") << "no icons in \"" << ofToDataPath("images") << "\"";
}
