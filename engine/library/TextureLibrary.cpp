/*
 * Turns the images of the texture folder into repeating RGBA frame buffers and finds them by name,
 * and lets a parameter pick one of them. Loading waits for the first lookup and needs a current
 * OpenGL context; the list is dropped when the context it was made in ends, and the next lookup
 * loads it again. TextureChoice sits on top: reset settles what the parameter names, then follow
 * fetches a texture only when the value has changed.
 */
#include "engine/library/TextureLibrary.h"

#include <algorithm>

#include "engine/kit/ofAppGLFWWindow.h"
#include "engine/kit/ofGraphics.h"
#include "engine/kit/ofImage.h"
#include "engine/kit/ofLog.h"
#include "engine/kit/ofUtils.h"
#include "engine/parameters/NumberConversion.h"
#include "engine/parameters/Parameter.h"

namespace {

// The file name less its last four characters (a dot and a three-letter extension); shorter
// names stay whole.
std::string textureName(const std::string& fileName) {
    // "bark1.png" becomes "bark1".
    return fileName.size() < 4 ? fileName : fileName.substr(0, fileName.size() - 4);
}

std::shared_ptr<Texture> makeTexture(const std::string& fileName, const std::string& path) {
    ofImage image;
    if (!image.load(path)) {
        ofLogError("TextureLibrary") << "\"" << path << "\" is not a readable image; left out of the library";
        return nullptr;
    }
    auto texture = std::make_shared<Texture>();
    texture->name = textureName(fileName);
    texture->path = path;
    ofFboSettings settings;
    settings.width = image.getWidth();
    settings.height = image.getHeight();
    settings.internalformat = GL_RGBA;
    settings.wrapModeHorizontal = GL_REPEAT;
    settings.wrapModeVertical = GL_REPEAT;
    // A null result, here or for an unreadable image, makes load leave out that file and carry on.
    if (!texture->frameBuffer.allocate(settings)) return nullptr;
    texture->frameBuffer.begin();
    ofClear(0, 0, 0, 0);
    ofPushStyle();
    // With blending on, translucent pixels would be mixed with the cleared background; off, colour
    // and alpha are copied as they are. White as the draw colour leaves them untinted.
    ofDisableAlphaBlending();
    ofSetColor(255);
    image.draw(0, 0);
    ofPopStyle();
    texture->frameBuffer.end();
    return texture;
}

}  // namespace

TextureLibrary& TextureLibrary::instance() {
    // Allocated once and never deleted, so the pointer held by the context listener stays valid.
    static TextureLibrary* library = [] {
        auto* made = new TextureLibrary();
        ofAddContextEndListener([made](void* context) {
            // The end of any other context leaves the textures alone.
            if (context != made->madeIn) return;
            made->textures.clear();
            made->loaded = false;
            made->madeIn = nullptr;
        });
        return made;
    }();
    return *library;
}

// The textures are shared objects of the engine context's share group.
void TextureLibrary::load() {
    // Returns with `loaded` untouched, so a later lookup tries again once a context is current.
    if (!ofHasCurrentContext()) {
        ofLogError("TextureLibrary") << "load(): no OpenGL context; textures not loaded";
        return;
    }
    ofDirectory folder("shaders/textures");
    folder.listDir();
    std::vector<std::shared_ptr<Texture>> loadedTextures;
    for (size_t i = 0; i < folder.size(); ++i)
        if (auto texture = makeTexture(folder.getName(i), folder.getPath(i))) loadedTextures.push_back(texture);
    // Images with equal names keep their folder order, and textureNamed returns the first.
    std::stable_sort(loadedTextures.begin(), loadedTextures.end(),
                     [](const auto& a, const auto& b) { return a->name < b->name; });
    loaded = true;
    madeIn = ofGetCurrentGLContext();
    textures = std::move(loadedTextures);
    ofLogNotice("TextureLibrary") << textures.size() << " textures loaded";
}

std::vector<std::shared_ptr<Texture>> TextureLibrary::allTextures() {
    if (!loaded) load();
    return textures;
}

std::vector<std::string> TextureLibrary::allTextureNames() {
    std::vector<std::string> names;
    for (const auto& texture : allTextures()) names.push_back(texture->name);
    return names;
}

std::vector<std::string> TextureLibrary::textureNamesLedBy(const std::string& name) {
    // With names a, b, c, d and the leader c, the result is c, a, b, d: only the leader moves. The
    // leader may be given by file name, and an unknown one leaves the list as it is.
    std::vector<std::string> names = allTextureNames();
    const std::shared_ptr<Texture> leader = textureNamed(name);
    if (!leader) return names;
    const auto found = std::find(names.begin(), names.end(), leader->name);
    if (found != names.end()) std::rotate(names.begin(), found, found + 1);
    return names;
}

std::shared_ptr<Texture> TextureLibrary::textureNamed(const std::string& name) {
    if (!loaded) load();
    // The exact name is tried first, so a texture whose own name contains a dot is still found.
    for (const auto& texture : textures)
        if (texture->name == name) return texture;
    // Effects ask for some textures by file name ("bark1.png"); the library names them without
    // the extension, so a name with one is tried again the way the library names files.
    if (name.find('.') != std::string::npos) {
        const std::string bare = textureName(name);
        for (const auto& texture : textures)
            if (texture->name == bare) return texture;
    }
    return nullptr;
}

void TextureLibrary::addTexture(std::shared_ptr<Texture> texture) {
    if (!texture) return;
    if (textures.empty()) madeIn = ofGetCurrentGLContext();
    // Also keeps the next lookup from loading the folder, which would replace the list and lose
    // this texture.
    loaded = true;
    for (auto& existing : textures)
        if (existing->name == texture->name) {
            // Replacing in place keeps the position; a new name goes to the end, unsorted.
            existing = std::move(texture);
            return;
        }
    textures.push_back(std::move(texture));
}

void TextureLibrary::clear() {
    textures.clear();
    // Counts as loaded, so lookups find an empty library instead of reading the folder again.
    loaded = true;
}

namespace {

// The name of the option the knob reads (the first for a value that names none) becomes its text.
void nameChosenOption(Parameter& choice, const std::vector<std::string>& names) {
    // `names` must not be empty, since index 0 is read even when the value names no option; both
    // callers check first.
    const int32_t index = indexIn(choice.value, names.size());
    choice.stringValue = names[static_cast<size_t>(std::max(index, 0))];
}

}  // namespace

void TextureChoice::reset(Parameter& choice, const std::vector<std::string>& names,
                          const std::vector<std::string>& olderNames, std::shared_ptr<Texture> ownTexture) {
    texture = std::move(ownTexture);
    if (!names.empty() && choice.stringValue.empty()) {
        // The untouched default showed the own texture, which leads the list; any other index named
        // an entry of the older list, a value past its end its first entry.
        if (choice.value != choice.defaultValue && !olderNames.empty()) {
            // With older names a, b, c and new names c, a, b, a value of 1 meant "b" and is moved
            // to 2. A name no longer offered leaves the value alone.
            const int32_t older = std::max(indexIn(choice.value, olderNames.size()), 0);
            const auto found = std::find(names.begin(), names.end(), olderNames[static_cast<size_t>(older)]);
            if (found != names.end()) choice.setValue(static_cast<float>(found - names.begin()));
        }
        nameChosenOption(choice, names);
    }
    // NaN equals nothing, so the next follow is sure to look the texture up. A knob at its default
    // that follow has never acted on is recorded as followed instead, which keeps the own texture
    // showing until it moves.
    followed = hasMoved || choice.value != choice.defaultValue ? std::nanf("") : choice.value;
}

std::shared_ptr<Texture> TextureChoice::follow(Parameter& choice, const std::vector<std::string>& names) {
    if (choice.value == followed || names.empty()) return texture;
    int32_t index = indexIn(choice.value, names.size());
    if (index < 0) {
        index = 0;
        // Written back so that the knob agrees with the first texture shown in its place.
        choice.setValue(0.0f);
    }
    texture = TextureLibrary::instance().textureNamed(names[static_cast<size_t>(index)]);
    nameChosenOption(choice, names);
    // Read after any correction above, or the next call would take the corrected value for a new
    // move.
    followed = choice.value;
    hasMoved = true;
    return texture;
}

