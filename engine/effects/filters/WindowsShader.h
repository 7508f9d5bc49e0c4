#pragma once
// Windows (ShaderType 159): the frame shown as the picture of a retro desktop dialog box, with a
// gradient title bar, its title and window buttons, a sunken picture well and up to three push
// buttons. Drawn with the kit's rectangles, lines and the editor font "windows"; no program.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/graph/Settings.h"
#include "engine/graph/Shader.h"
#include "engine/kit/ofTrueTypeFont.h"

class Parameter;

class WindowsSettings : public ShaderSettings {
public:
    WindowsSettings(std::string shaderId, nlohmann::json json, std::string name);
    // The base's JSON, with each text that differs from its default written out even when it is
    // empty, so that a cleared title or caption stays cleared after a reload.
    nlohmann::json serialize() override;

    std::shared_ptr<Parameter> windowTitle;  // "Window Title", Text "About Halcyra"
    std::shared_ptr<Parameter> buttonText;   // "Button Text", Text "OK"
    std::shared_ptr<Parameter> buttonText2;  // "Button Text 2", Text, empty
    std::shared_ptr<Parameter> buttonText3;  // "Button Text 3", Text, empty
    std::shared_ptr<Parameter> floating;     // "Floating", Bool off
    std::shared_ptr<Parameter> scale;        // "Scale", 1, 0.1 to 2
    std::shared_ptr<Parameter> xPosition;    // "X Position", 0.5, 0 to 1
    std::shared_ptr<Parameter> yPosition;    // "Y Position", 0.5, 0 to 1
};

class WindowsShader : public Shader {
public:
    explicit WindowsShader(WindowsSettings* settings);
    ShaderType type() override { return 159; }
    // Loads the editor font "windows" as the title font (16) and the button font (14); without it
    // logs one line and the dialog is drawn without text.
    void setup() override;
    // Clears the canvas and draws the dialog with the input in its picture well.
    void shade(std::shared_ptr<ofFbo> input, std::shared_ptr<ofFbo> output) override;

    // A raised (or sunken) box of the dialog's grey with its two-tone edges.
    static void drawBevel(float x, float y, float w, float h, bool raised);

    WindowsSettings* typedSettings;  // owned by the base
    ofTrueTypeFont titleFont;
    ofTrueTypeFont buttonFont;
};
