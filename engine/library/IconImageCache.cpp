/*
 * Keeps one name-to-image map for the process, created on first use and never destroyed, even at
 * exit.
 */
#include "engine/library/IconImageCache.h"

IconImageCache& IconImageCache::instance() {
    static IconImageCache* cache = new IconImageCache();
    return *cache;
}

std::shared_ptr<ofImage> IconImageCache::find(const std::string& name) const {
    auto found = images.find(name);
    return found == images.end() ? nullptr : found->second;
}
