#pragma once
// The icon library: every regular file in a category folder of the data folder's "images" is an
// icon (sub-folders such as "previews" and files directly in "images" are not), listed once, on
// first use, sorted by file name. Each icon gets a small white preview, for the icon picker.
//
// Threads: engine thread only; built on the thread of its first use, which must hold the engine's
// GL context (it renders the previews), and never rescanned.
#include <memory>
#include <string>
#include <vector>

#include "engine/kit/ofFbo.h"

class ofShader;

struct Icon {
    static constexpr int previewSize = 100;

    // Draws the picture at previewPath, tinted white, into `preview` (100 x 100 RGBA). A file that
    // cannot be read leaves the preview transparent; without a GL context nothing is drawn.
    void renderPreview(ofShader& solidColorShader);

    std::string name;         // the file name with its extension; the sort key
    std::string path;         // "images" folder, category folder, name, as listed
    std::string previewPath;  // the category folder's "previews/<name>"
    std::string category;     // the category folder's name
    ofFbo preview;            // the picker's picture; unallocated until rendered
};

class IconLibrary {
public:
    static IconLibrary& instance();

    // Lists the folders again, renders each icon's preview and replaces the icons.
    void scanIcons();
    // A copy of the list; the copies share the Icon records.
    std::vector<std::shared_ptr<Icon>> icons() const { return list; }
    size_t size() const { return list.size(); }

    // "shaders/SolidColor", which draws the previews.
    std::shared_ptr<ofShader> solidColorShader;

private:
    IconLibrary();
    std::vector<std::shared_ptr<Icon>> list;
};
