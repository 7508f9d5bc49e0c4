// Adding image, icon, text and webcam sources through the command stack (so an add can be undone).
#include <memory>
#include <string>

#include "engine/api/EngineThread.h"
#include "engine/api/Strings.h"
#include "engine/api/halcyra_engine.h"
#include "engine/graph/Command.h"
#include "engine/kit/ofImage.h"
#include "engine/platform/CameraCapture.h"
#include "engine/sources/VideoSource.h"

namespace {
// Waits for the engine thread, since the new source's id is the return value. The id is copied
// there while the source is still held; a null source gives a null id.
char* addInput(VideoSourceType kind, std::string name, std::string path, int deviceIndex) {
    return runOnEngineThread([kind, name = std::move(name), path = std::move(path), deviceIndex]() -> char* {
        std::shared_ptr<VideoSource> source =
            CommandStack::instance().addInputVideoSource(kind, name, path, deviceIndex);
        return source ? copyCString(source->id) : nullptr;
    });
}
}  // namespace

// Only a null name falls back to "Image"; an empty one is kept. A null path becomes "", because a
// std::string cannot be built from null.
char* hlc_add_image_video_source(const char* name, const char* path) {
    return addInput(VideoSourceType_Image, name ? name : "Image", path ? path : "", 0);
}

int hlc_probe_image_file(const char* path) { return path && *path && ofImage::isReadable(path) ? 1 : 0; }

char* hlc_add_icon_video_source(const char* name) {
    return addInput(VideoSourceType_Icon, name ? name : "Icon", "", 0);
}

// Announces the graph change itself, once addInput has returned.
char* hlc_add_text_video_source(const char* name) {
    char* id = addInput(VideoSourceType_Text, name ? name : "Text", "", 0);
    notifyGraphChanged();
    return id;
}

char* hlc_add_webcam_video_source(const char* name, int deviceIndex) {
    return addInput(VideoSourceType_Webcam, name ? name : "Webcam", "", deviceIndex);
}

// The capture object exists just for this count and is destroyed on return. No capture object
// counts as no cameras.
int hlc_get_camera_count(void) {
    std::unique_ptr<CameraCapture> capture = makeCameraCapture();
    return capture ? static_cast<int>(capture->listDevices().size()) : 0;
}
