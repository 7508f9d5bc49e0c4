#pragma once
// Icon pictures by name for the engine-side Icon control. Nothing in the engine fills it: a host
// that shows engine-side panels adds the images it wants drawn.
//
// Threads: the thread that owns the engine-side controls (the engine thread).
#include <map>
#include <memory>
#include <string>

class ofImage;

class IconImageCache {
public:
    static IconImageCache& instance();

    // The image stored under `name`, else an empty pointer.
    std::shared_ptr<ofImage> find(const std::string& name) const;
    void store(const std::string& name, std::shared_ptr<ofImage> image) { images[name] = std::move(image); }

private:
    IconImageCache() = default;
    std::map<std::string, std::shared_ptr<ofImage>> images;
};
