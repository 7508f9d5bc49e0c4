#pragma once
// One strand of the catalogue: its name, its JSON file, its preview image and its id, with the
// preview drawn (darkened) into a 426 x 240 frame buffer for the catalogue views.
//
// Threads: made where the engine's OpenGL context is current (the engine thread, or set-up); the
// texts are read-only afterwards (a rename makes a renamed copy), so any thread may read them.
#include <memory>
#include <string>

class ofFbo;

struct AvailableStrand {
    AvailableStrand(std::string name, std::string path, std::string previewPath, std::string id);
    // A copy shares the preview.
    AvailableStrand(const AvailableStrand&) = default;
    ~AvailableStrand();

    std::string name;
    std::string path;
    std::string previewPath;
    std::string id;
    std::shared_ptr<ofFbo> preview;  // 426 x 240 RGBA; left as allocated when no image loads
};
