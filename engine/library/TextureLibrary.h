#pragma once
// The shared textures of the data folder's "shaders/textures", by name. Each picture is drawn
// once into an RGBA frame buffer (wrap repeat) and handed out as a shared Texture.
//
// Engine thread only (the thread whose GL context loads the pictures); created on first use and
// never emptied.
#include <memory>
#include <string>
#include <vector>

#include "engine/kit/ofFbo.h"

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
};
