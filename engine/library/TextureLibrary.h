#pragma once
// The shared textures of the data folder's "shaders/textures", by name.
class TextureLibrary {
public:
    static TextureLibrary& instance();

private:
    TextureLibrary() = default;
};
