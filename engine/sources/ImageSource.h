#pragma once
// A still picture from an image file (video-source kind 2), drawn every frame at the output size in
// one of four fit modes, optionally mirrored. The file is decoded once per path, on a thread of its
// own: a photo takes from a fifth of a second to seconds, which no engine step may wait for. The
// frame is black until the picture is in. Its texture is made on the engine thread.
//
// Threads: engine thread only.
#include <future>
#include <memory>
#include <string>

#include "engine/kit/ofImage.h"
#include "engine/kit/ofRectangle.h"
#include "engine/sources/VideoSource.h"

class Parameter;

enum ImageFitMode : int32_t {
    ImageFitMode_Standard = 0,    // Scale times the picture's size, at (X, Y) or centred
    ImageFitMode_Fill = 1,        // stretched over the whole frame
    ImageFitMode_Fit = 2,         // aspect kept, whole picture inside, anchored top-left
    ImageFitMode_FillAspect = 3,  // aspect kept, frame covered, anchored top-left
};

class ImageSource : public VideoSource {
public:
    ImageSource(std::string id, std::string name, std::string path);
    ~ImageSource() override;

    void setup() override;
    void saveFrame() override;
    nlohmann::json serialize() override;
    // A non-object logs "Error hydrating ImageSource from json"; "path", "id" and "sourceName" are
    // required (the JSON library's type error otherwise); the knobs are optional.
    void load(const nlohmann::json& config) override;
    void teardown() override {}

    // Where the picture goes in a W x H frame for the current knobs.
    ofRectangle pictureRect(float W, float H) const;
    // The file is still being decoded.
    bool isDecoding() const { return decoding.valid(); }

    // Engine thread only.
    std::string path;
    ofImage image;
    std::shared_ptr<Parameter> mode;            // "Mode": Standard, Fill, Fit, Fill + Aspect
    std::shared_ptr<Parameter> scale;           // "Scale", 1 (0 to 5)
    std::shared_ptr<Parameter> translateX;      // "X"
    std::shared_ptr<Parameter> translateY;      // "Y"
    std::shared_ptr<Parameter> center;          // "Center"
    std::shared_ptr<Parameter> verticalFlip;    // "Vertical Flip"
    std::shared_ptr<Parameter> horizontalFlip;  // "Horizontal Flip"

private:
    // Takes the decoded picture over once it is ready, and makes its texture.
    void takeDecodedPicture();

    std::future<ofImage> decoding;
    std::string decodedPath;  // the path `image` (or the decode under way) is of
    LifetimeTracker lifetime;
};
