#include "engine/sources/ImageSource.h"

#include <chrono>
#include <exception>
#include <future>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/LayoutStateService.h"
#include "engine/core/Logging.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofUtils.h"
#include "engine/core/JsonMember.h"
#include "engine/parameters/Parameter.h"
#include "engine/sources/SourceJson.h"
#include "engine/sources/VideoSourceSettings.h"

namespace {
constexpr const char* kImageKind = "ImageSource";
}

ImageSource::ImageSource(std::string id, std::string name, std::string path)
    : VideoSource(std::move(id), std::move(name), VideoSourceType_Image),
      path(std::move(path)),
      mode(std::make_shared<Parameter>("Mode", 0.0f, ParameterType_Int)),
      scale(std::make_shared<Parameter>("Scale", 1.0f, 0.0f, 5.0f, ParameterType_Float)),
      translateX(std::make_shared<Parameter>("X", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      translateY(std::make_shared<Parameter>("Y", 0.0f, 0.0f, 1.0f, ParameterType_Float)),
      center(std::make_shared<Parameter>("Center", 0.0f, 0.0f, 1.0f, ParameterType_Bool)),
      verticalFlip(std::make_shared<Parameter>("Vertical Flip", 0.0f, 0.0f, 1.0f, ParameterType_Bool)),
      horizontalFlip(std::make_shared<Parameter>("Horizontal Flip", 0.0f, 0.0f, 1.0f, ParameterType_Bool)) {
    mode->options = {"Standard", "Fill", "Fit", "Fill + Aspect"};
    lifetime.track("ImageSource");
}

ImageSource::~ImageSource() {
    image.clear();
    // A decode still under way finishes on a thread of its own: removing the source does not wait.
    if (!decoding.valid()) return;
    try {
        std::thread([unfinished = std::move(decoding)] { unfinished.wait(); }).detach();
    } catch (const std::system_error& error) {  // the process's thread limit: the removal waits for it
        logMessage("ImageSource %s: no thread to finish decoding %s (%s): waited for", id.c_str(), path.c_str(),
                   error.what());
    }
}

void ImageSource::setup() {
    // A set-up after a change of the output size keeps the picture; a new path decodes anew.
    if (path != decodedPath) {
        image.clear();
        decodedPath = path;
        // Without a GL context on that thread the kit decodes only; the texture is made here.
        // The path is resolved here: the decode touches nothing of the engine's while it runs.
        auto decode = [file = ofToDataPath(path, true)] {
            ofImage decoded;
            decoded.load(file);
            return decoded;
        };
        try {
            decoding = std::async(std::launch::async, decode);
        } catch (const std::system_error& error) {  // the process's thread limit: decoded here, late
            logMessage("ImageSource %s: no thread to decode %s (%s): decoded on the engine thread", id.c_str(),
                       path.c_str(), error.what());
            std::promise<ofImage> here;
            try {
                here.set_value(decode());
            } catch (...) {  // told where the picture is taken, as from the thread
                here.set_exception(std::current_exception());
            }
            decoding = here.get_future();
        }
    }
    const LayoutStateService* layout = LayoutStateService::getService();
    fbo->allocate(static_cast<int>(layout->outputWidth), static_cast<int>(layout->outputHeight), GL_RGBA, 0);
    saveFrame();
}

ofRectangle ImageSource::pictureRect(float W, float H) const {
    const float w0 = static_cast<float>(image.getWidth()), h0 = static_cast<float>(image.getHeight());
    if (w0 <= 0 || h0 <= 0 || W <= 0 || H <= 0) return {};
    const float a = w0 / h0, A = W / H;
    switch (mode->intValue) {
        case ImageFitMode_Fill:
            return {0, 0, W, H};
        case ImageFitMode_Fit:
            return a <= A ? ofRectangle{0, 0, a * H, H} : ofRectangle{0, 0, W, W / a};
        case ImageFitMode_FillAspect:
            return a <= A ? ofRectangle{0, 0, W, W / a} : ofRectangle{0, 0, a * H, H};
        default: {
            const float w = scale->value * w0, h = scale->value * h0;
            if (center->boolValue) return {(W - w) / 2, (H - h) / 2, w, h};
            return {translateX->value * W, translateY->value * H, w, h};
        }
    }
}

void ImageSource::takeDecodedPicture() {
    if (!decoding.valid() || decoding.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    // A file that cannot be read leaves the picture empty (the kit logged why): the frame is black.
    try {
        image = decoding.get();
    } catch (const std::exception& error) {  // a picture too large for the memory left
        logMessage("ImageSource %s: %s could not be decoded: %s", id.c_str(), path.c_str(), error.what());
    }
    image.update();
}

void ImageSource::saveFrame() {
    takeDecodedPicture();
    const LayoutStateService* layout = LayoutStateService::getService();
    if (fbo->getWidth() != static_cast<int>(layout->outputWidth) ||
        fbo->getHeight() != static_cast<int>(layout->outputHeight)) {
        setup();
        return;
    }
    if (!fbo->isAllocated()) return;
    const float W = static_cast<float>(fbo->getWidth()), H = static_cast<float>(fbo->getHeight());
    fbo->begin();
    ofClear(0, 0, 0, 255);
    const ofRectangle rect = pictureRect(W, H);
    ofPushMatrix();
    if (verticalFlip->boolValue) {
        ofTranslate(0, H, 0);
        ofScale(1, -1, 1);
    }
    if (horizontalFlip->boolValue) {
        ofTranslate(W, 0, 0);
        ofScale(-1, 1, 1);
    }
    ofSetColor(255);
    image.draw(rect.x, rect.y, rect.width, rect.height);
    ofPopMatrix();
    fbo->end();
}

nlohmann::json ImageSource::serialize() {
    return {
        {"path", path},
        {"id", id},
        {"sourceName", sourceName},
        {"videoSourceType", static_cast<int>(VideoSourceType_Image)},
        {"settings", videoSourceSettings ? videoSourceSettings->serialize() : nlohmann::json()},
        {"mode", mode->intValue},
        {"scale", scale->value},
        {"translateX", translateX->value},
        {"translateY", translateY->value},
        {"center", center->boolValue},
        {"verticalFlip", verticalFlip->boolValue},
        {"horizontalFlip", horizontalFlip->boolValue},
        {"x", savedPosition().x},
        {"y", savedPosition().y},
    };
}

void ImageSource::load(const nlohmann::json& json) {
    if (!json.is_object()) {
        logMessage("Error hydrating ImageSource from json");
        return;
    }
    path = jsonMember(json, "path").get<std::string>();
    // The id is fixed at construction and is the key the service registered the source under; a
    // differing saved id is the factory's to resolve, so it is only checked here.
    if (const std::string savedId = jsonMember(json, "id").get<std::string>(); savedId != id)
        logMessage("ImageSource %s: saved id %s differs; kept %s", id.c_str(), savedId.c_str(), id.c_str());
    sourceName = jsonMember(json, "sourceName").get<std::string>();
    if (auto found = json.find("settings"); found != json.end() && videoSourceSettings)
        videoSourceSettings->load(*found);
    int32_t modeNumber = 0;
    if (sourcejson::readInt(json, "mode", modeNumber, kImageKind)) mode->intValue = modeNumber;
    sourcejson::readNumber(json, "scale", scale->value, kImageKind);
    sourcejson::readNumber(json, "translateX", translateX->value, kImageKind);
    sourcejson::readNumber(json, "translateY", translateY->value, kImageKind);
    sourcejson::readBool(json, "center", center->boolValue, kImageKind);
    sourcejson::readBool(json, "verticalFlip", verticalFlip->boolValue, kImageKind);
    sourcejson::readBool(json, "horizontalFlip", horizontalFlip->boolValue, kImageKind);
}
