#include "engine/library/TextureLibrary.h"

TextureLibrary& TextureLibrary::instance() {
    static TextureLibrary* library = new TextureLibrary();
    return *library;
}
