#include "engine/library/TextureLibrary.h"

TextureLibrary& TextureLibrary::instance() {
    static TextureLibrary* library = new TextureLibrary();
    return *library;
}

std::shared_ptr<Texture> TextureLibrary::textureNamed(const std::string& name) const {
    for (const auto& texture : textures)
        if (texture && texture->name == name) return texture;
    return nullptr;
}

void TextureLibrary::addTexture(std::shared_ptr<Texture> texture) {
    if (!texture) return;
    for (auto& held : textures) {
        if (held && held->name == texture->name) {
            held = std::move(texture);
            return;
        }
    }
    textures.push_back(std::move(texture));
}
