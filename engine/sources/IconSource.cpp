/*
 * Turns two stored indices into a finished picture in two passes: the icon's image, plain or run
 * through the mask shader with a texture, goes into a square canvas, and the canvas then goes into
 * the source's frame. IconSource::setIcon drives both passes: it checks the indices against their
 * lists, corrects those out of range, hands the icon and texture to ImageTexture, which redraws
 * its canvas for each, and ends with renderFrame. The texture names must be filled in before that,
 * as setup does, because a texture index counts within that list.
 */
#include "engine/sources/IconSource.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/LayoutStateService.h"
#include "engine/core/Logging.h"
#include "engine/kit/ofFbo.h"
#include "engine/kit/ofGraphics.h"
#include "engine/library/IconLibrary.h"
#include "engine/library/TextureLibrary.h"
#include "engine/parameters/Parameter.h"

namespace {

void clearTransparent() {
    ofClear(0, 0, 0, 255);
    ofClear(0, 0, 0, 0);
}

// Writes an index back with the mirrors a chooser would give it.
void setIndex(Parameter& p, int32_t index) {
    p.value = static_cast<float>(index);
    p.intValue = index;
}

}  // namespace

// ---- settings --------------------------------------------------------------------------------

IconSourceSettings::IconSourceSettings(const std::string& id, nlohmann::json config)
    : VideoSourceSettings(id, std::move(config)),
      icon(std::make_shared<Parameter>("icon", 0.0f, 0.0f, 1000.0f, ParameterType_Float)),
      texture(std::make_shared<Parameter>("texture", 0.0f, 0.0f, 1000.0f, ParameterType_Float)),
      enableTexture(std::make_shared<Parameter>("Enable Texture", 0.0f, 0.0f, 1.0f, ParameterType_Float)) {
    // Both index parameters run to 1000 whatever the libraries hold, so a value inside its range
    // can still lie past the end of a list; setIcon checks for that.
    parameters = {icon, texture, enableTexture};
}

// ---- drawing state ---------------------------------------------------------------------------

ImageTexture::ImageTexture(std::shared_ptr<Icon> icon) : canvas(std::make_shared<ofFbo>()), icon(std::move(icon)) {
    maskShader.load("shaders/Mask");
    canvas->allocate(canvasSize, canvasSize, GL_RGBA, 0);
}

void ImageTexture::loadIcon() {
    canvas->allocate(canvasSize, canvasSize, GL_RGBA, 0);
    // Without this, a null icon would leave the former picture in place, and the next draw would
    // show it again.
    image.clear();
    // A file that cannot be read leaves the image empty (the kit logs it): the canvas stays clear.
    if (icon) image.load(icon->path);
    if (image.getTexture().isAllocated()) image.getTexture().setTextureWrap(GL_REPEAT, GL_REPEAT);
    if (canvas->isAllocated()) canvas->getTexture().setTextureWrap(GL_REPEAT, GL_REPEAT);
}

void ImageTexture::drawIcon() {
    if (!canvas->isAllocated()) return;
    canvas->begin();
    clearTransparent();
    ofSetColor(255);
    // Blended: icon pictures keep white in their transparent pixels, which must not reach the canvas.
    ofEnableAlphaBlending();
    // The picture is fitted to the square without keeping its proportions: one of 1000 x 250 is
    // halved in width and doubled in height.
    image.draw(0, 0, canvasSize, canvasSize);
    ofDisableAlphaBlending();
    canvas->end();
}

void ImageTexture::drawMasked() {
    if (!canvas->isAllocated()) return;
    canvas->begin();
    clearTransparent();
    // When a texture is set but it or the image has no pixels yet, the canvas stays transparent;
    // there is no fallback to the plain icon.
    if (image.getTexture().isAllocated() && texture && texture->frameBuffer.isAllocated()) {
        maskShader.begin();
        // The two samplers get different texture units so that both pictures are bound during the
        // one draw.
        maskShader.setUniformTexture("tex", texture->frameBuffer.getTexture(), 4);
        maskShader.setUniformTexture("maskTex", image.getTexture(), 8);
        maskShader.setUniform1f("blend", 1.0f);
        ofSetColor(255);
        image.getTexture().draw(0, 0, canvasSize, canvasSize);
        maskShader.end();
    }
    canvas->end();
}

void ImageTexture::setIcon(std::shared_ptr<Icon> chosen) {
    icon = std::move(chosen);
    loadIcon();
    if (texture)
        drawMasked();
    else
        drawIcon();
}

void ImageTexture::setTexture(std::shared_ptr<Texture> chosen) {
    texture = std::move(chosen);
    if (texture)
        drawMasked();
    else
        drawIcon();
}

// ---- source ----------------------------------------------------------------------------------

IconSource::IconSource(std::string id, std::string name)
    : VideoSource(id, std::move(name), VideoSourceType_Icon),
      iconSettings(std::make_shared<IconSourceSettings>(id, nlohmann::json())) {
    const auto icons = IconLibrary::instance().icons();
    imageTexture = std::make_shared<ImageTexture>(icons.empty() ? nullptr : icons.front());
    lifetime.track("IconSource");
    videoSourceSettings = iconSettings;
}

IconSource::~IconSource() = default;

std::shared_ptr<Settings> IconSource::settings() {
    return iconSettings;
}

void IconSource::setup() {
    iconSettings->textureNames = TextureLibrary::instance().allTextureNames();
    renderFrame();
    setIcon();
}

void IconSource::setIcon() {
    const auto icons = IconLibrary::instance().icons();
    Parameter& iconChoice = *iconSettings->icon;
    std::shared_ptr<Icon> icon;
    if (icons.empty()) {
        // Nothing to show: the canvas is cleared and the frame is transparent.
    } else if (iconChoice.intValue >= 0 && iconChoice.intValue < static_cast<int32_t>(icons.size())) {
        icon = icons[iconChoice.intValue];
    } else {
        // A workspace saved with a larger library: keep what is shown, else take the nearest icon.
        const auto shown = std::find(icons.begin(), icons.end(), imageTexture->icon);
        // The constructor already holds the first icon without having read its file, so a match
        // counts as shown only once the image is allocated. With 3 icons and a saved index of 7, a
        // new source therefore takes index 2, not 0.
        const int32_t index = shown != icons.end() && imageTexture->image.isAllocated()
                                  ? static_cast<int32_t>(shown - icons.begin())
                                  : std::clamp<int32_t>(iconChoice.intValue, 0, static_cast<int32_t>(icons.size()) - 1);
        logMessage("IconSource %s: icon index %d is outside the %zu icons; showing %s", id.c_str(), iconChoice.intValue,
                   icons.size(), icons[index]->name.c_str());
        // Written back after the log line, which still needs the old number; the next call then
        // finds a valid index and logs nothing.
        setIndex(iconChoice, index);
        icon = icons[index];
    }
    // This draws with the texture of the previous call, if there was one; setTexture below redraws
    // the canvas with the current choice.
    imageTexture->setIcon(icon);

    std::shared_ptr<Texture> texture;
    const auto& names = iconSettings->textureNames;
    Parameter& textureChoice = *iconSettings->texture;
    if (iconSettings->enableTexture->boolValue && !names.empty()) {
        if (textureChoice.intValue < 0 || textureChoice.intValue >= static_cast<int32_t>(names.size())) {
            // The list is not empty here, so the upper bound is at least 0. With 4 names, 9
            // becomes 3 and -2 becomes 0.
            const int32_t index =
                std::clamp<int32_t>(textureChoice.intValue, 0, static_cast<int32_t>(names.size()) - 1);
            logMessage("IconSource %s: texture index %d is outside the %zu textures; using %s", id.c_str(),
                       textureChoice.intValue, names.size(), names[index].c_str());
            setIndex(textureChoice, index);
        }
        texture = TextureLibrary::instance().textureNamed(names[textureChoice.intValue]);
    }
    // Called with null too, which takes off an earlier texture and brings the plain icon back.
    imageTexture->setTexture(texture);
    renderFrame();
}

void IconSource::renderFrame() {
    const LayoutStateService* layout = LayoutStateService::getService();
    const float width = layout->outputWidth, height = layout->outputHeight;
    if (!fbo->allocate(static_cast<int>(width), static_cast<int>(height), GL_RGBA, 0)) return;
    fbo->getTexture().setTextureWrap(GL_REPEAT, GL_REPEAT);
    fbo->begin();
    ofClear(0, 0, 0, 0);
    ofSetColor(255);
    // The square canvas takes the output's shape: at 1920 x 1080 it grows 3.84 times in width but
    // 2.16 times in height.
    if (imageTexture->canvas->isAllocated()) imageTexture->canvas->draw(0, 0, width, height);
    fbo->end();
}

nlohmann::json IconSource::serialize() {
    return {
        {"videoSourceType", static_cast<int>(VideoSourceType_Icon)},
        {"id", id},
        {"sourceName", sourceName},
        {"settings", iconSettings->serialize()},
        {"x", savedPosition().x},
        {"y", savedPosition().y},
    };
}

void IconSource::load(const nlohmann::json& json) {
    if (!json.is_object()) return;
    // Only the settings are taken from what serialize writes, not the id, name or position. This
    // method does not call setIcon itself, so the loaded choice reaches the picture when setup or
    // another caller does.
    if (auto found = json.find("settings"); found != json.end()) iconSettings->load(*found);
}
