#pragma once
// The shared textures of the data folder's "shaders/textures", by name, in library order.
//
// Threads: engine thread (textures are GL objects of the engine's context).
#include <memory>
#include <string>
#include <vector>

class ofTexture;

struct Texture {
    std::string name;
    std::shared_ptr<ofTexture> texture;
};

class TextureLibrary {
public:
    static TextureLibrary& instance();

    // The texture of that name, or none.
    std::shared_ptr<Texture> textureNamed(const std::string& name) const;
    // Every texture in library order.
    const std::vector<std::shared_ptr<Texture>>& allTextures() const { return textures; }
    // Adds a texture at the end, or replaces the one of the same name in its place.
    void addTexture(std::shared_ptr<Texture> texture);
    void clear() { textures.clear(); }

private:
    TextureLibrary() = default;
    std::vector<std::shared_ptr<Texture>> textures;
};
