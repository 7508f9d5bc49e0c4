#pragma once
// The shared textures of the data folder's "shaders/textures", by name. Each picture is drawn
// once into an RGBA frame buffer (wrap repeat) and handed out as a shared Texture.
//
// Engine thread only (the thread whose GL context loads the pictures); created on first use. When
// the kit window whose context made the textures ends, the library lets them go and loads again
// at its next use.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/kit/ofFbo.h"

class Parameter;

struct Texture {
    std::string name;  // the file name less its last four characters ("Gravel Path.png" -> "Gravel Path")
    std::string path;  // the file as listed
    ofFbo frameBuffer;
};

class TextureLibrary {
public:
    static TextureLibrary& instance();

    // Reads the folder and replaces the list. Files that are no readable image are left out with a
    // log line. Needs a current GL context; without one it logs and stays unloaded.
    void load();
    bool isLoaded() const { return loaded; }
    // Sorted by name; loads first when not loaded.
    std::vector<std::shared_ptr<Texture>> allTextures();
    std::vector<std::string> allTextureNames();
    // The same names with the texture that textureNamed(name) finds moved to the front: the option
    // list of an effect that starts with that texture, so that option 0 and the choice's default
    // show the starting look.
    std::vector<std::string> textureNamesLedBy(const std::string& name);
    // The first texture whose name equals the argument; a name given with its file extension
    // ("bark1.png") finds the texture named without it. Empty when none matches.
    std::shared_ptr<Texture> textureNamed(const std::string& name);
    // Adds a texture at the end, or replaces the one of the same name in its place (tests and
    // generated textures); the library then counts as loaded.
    void addTexture(std::shared_ptr<Texture> texture);
    // Empties the library; it stays empty (loaded) until load() is called again.
    void clear();

private:
    TextureLibrary() = default;
    std::vector<std::shared_ptr<Texture>> textures;
    bool loaded = false;
    void* madeIn = nullptr;  // the GL context of the textures
};

// The texture a choice knob shows: the knob is an index into a list of library names (which may
// start with "No Texture", naming none). While the knob holds its default and was never moved the
// effect's own texture shows, so workspaces saved before the choice applied keep their look; once
// it moves (or is loaded off its default) the texture it names shows. A value that names no entry
// (NaN, negative, past the end) shows the first and is written back as 0.
//
// The knob's text holds the name of the option it reads, saved with the index. An index saved
// without it comes from files written while the list was the library's alphabetical one and an
// untouched default showed the effect's own texture: set-up translates it into the present list,
// so those files show what they showed before.
struct TextureChoice {
    // At every set-up of the effect, after the names were refilled; `olderNames` is the list that
    // an index saved without a name counts in.
    void reset(Parameter& choice, const std::vector<std::string>& names, const std::vector<std::string>& olderNames,
               std::shared_ptr<Texture> ownTexture);
    // Every frame: the texture to bind, swapped when the knob moved.
    std::shared_ptr<Texture> follow(Parameter& choice, const std::vector<std::string>& names);

    std::shared_ptr<Texture> texture;

private:
    float followed = std::nanf("");
    bool hasMoved = false;
};

