#pragma once
// One picture of the icon library (video-source kind 3), optionally filled with a texture of the
// texture library, drawn into a 500 x 500 canvas and stretched over the source frame. The frame is
// redrawn only when the icon or texture choice is applied (setIcon) and on setup, not per frame.
//
// Threads: engine thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/kit/ofFbo.h"
#include "engine/kit/ofImage.h"
#include "engine/kit/ofShader.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceSettings.h"

struct Icon;
struct Texture;

class IconSourceSettings : public VideoSourceSettings {
public:
    // Its Parameter list is exactly (icon, texture, Enable Texture); `config` is not applied to them.
    IconSourceSettings(const std::string& id, nlohmann::json config);

    std::shared_ptr<Parameter> icon;           // "icon": index into the icon library
    std::shared_ptr<Parameter> texture;        // "texture": index into textureNames
    std::shared_ptr<Parameter> enableTexture;  // "Enable Texture": fill the icon with the texture
    std::vector<std::string> textureNames;     // the texture library's names, filled by setup
};

// The drawing state of one icon source.
class ImageTexture {
public:
    static constexpr int canvasSize = 500;

    explicit ImageTexture(std::shared_ptr<Icon> icon);
    // Stores the icon, reads its file and redraws the canvas (masked when a texture is set).
    void setIcon(std::shared_ptr<Icon> icon);
    // Stores the fill texture (may be empty) and redraws the canvas.
    void setTexture(std::shared_ptr<Texture> texture);
    void loadIcon();
    void drawIcon();
    void drawMasked();

    std::shared_ptr<ofFbo> canvas;
    std::shared_ptr<Icon> icon;
    std::shared_ptr<Texture> texture;
    ofShader maskShader;
    ofImage image;
};

class IconSource : public VideoSource {
public:
    IconSource(std::string id, std::string name);
    ~IconSource() override;

    std::shared_ptr<Settings> settings() override;
    void setup() override;
    void saveFrame() override {}
    nlohmann::json serialize() override;
    // Applies "settings" of an object; anything else is ignored.
    void load(const nlohmann::json& config) override;
    void teardown() override {}

    // Applies the icon and texture choice and redraws the frame. An index outside its list keeps the
    // icon shown before (or takes the nearest valid one) with one log line; an empty library gives
    // a transparent frame.
    void setIcon();
    // Draws the canvas stretched over a freshly allocated frame of the output size.
    void renderFrame();

    // Engine thread only.
    std::shared_ptr<IconSourceSettings> iconSettings;
    std::shared_ptr<ImageTexture> imageTexture;

private:
    LifetimeTracker lifetime;
};
