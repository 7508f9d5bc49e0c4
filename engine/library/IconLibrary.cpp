/*
 * Builds the icon list from the folders on disk and renders a preview for each icon as it is
 * found. The first instance() call constructs the library, which sets up the shader and then
 * scans, lending that shader to each icon. Without a GL context the icons are still listed, but
 * their previews stay undrawn.
 */
#include "engine/library/IconLibrary.h"

#include <algorithm>
#include <filesystem>

#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofImage.h"
#include "engine/kit/ofLog.h"
#include "engine/kit/ofShader.h"
#include "engine/kit/ofUtils.h"

IconLibrary& IconLibrary::instance() {
    static IconLibrary* library = new IconLibrary();
    return *library;
}

IconLibrary::IconLibrary() : solidColorShader(std::make_shared<ofShader>()) {
    if (ofHasCurrentContext()) solidColorShader->load("shaders/SolidColor");
    // Comes after the shader setup because the scan passes the shader to renderPreview.
    scanIcons();
}

void Icon::renderPreview(ofShader& solidColorShader) {
    if (!ofHasCurrentContext()) return;
    ofImage picture;
    picture.load(previewPath);
    if (!preview.allocate(previewSize, previewSize, GL_RGBA, 0)) return;
    preview.begin();
    // Cleared before the test below, so an unreadable picture or an unloaded shader still leaves
    // defined, transparent pixels.
    ofClear(0, 0, 0, 0);
    if (picture.getTexture().isAllocated() && solidColorShader.isLoaded()) {
        solidColorShader.begin();
        solidColorShader.setUniformTexture("tex", picture.getTexture(), 4);
        solidColorShader.setUniform4f("color", 1, 1, 1, 1);
        solidColorShader.setUniform1f("colorMix", 1);
        ofSetColor(255);
        picture.draw(0, 0, previewSize, previewSize);
        solidColorShader.end();
    }
    preview.end();
}

void IconLibrary::scanIcons() {
    std::vector<std::shared_ptr<Icon>> found;
    ofDirectory images("images");
    images.listDir();
    std::error_code error;
    for (const auto& categoryPath : images.getFiles()) {
        // With the error code overload, an entry that cannot be queried counts as no directory and
        // is skipped instead of throwing.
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
            icon->renderPreview(*solidColorShader);
            found.push_back(icon);
        }
    }
    // Equal names from different categories keep their scan order. The comparison is by bytes, so
    // "Zoo.png" sorts before "apple.png".
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
    list = std::move(found);
    if (list.empty()) ofLogWarning("IconLibrary") << "no icons in \"" << ofToDataPath("images") << "\"";
    if (!list.empty() && !ofHasCurrentContext())
        ofLogWarning("IconLibrary") << "no GL context: the icon previews are not drawn";
}
