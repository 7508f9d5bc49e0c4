/*
 * Creates the one registry on first use and never deletes it, so it stays valid during static
 * destruction.
 */
#include "engine/core/IOSurfaceTextureManager.h"

IOSurfaceTextureManager& IOSurfaceTextureManager::instance() {
    static IOSurfaceTextureManager* manager = new IOSurfaceTextureManager();
    return *manager;
}

void IOSurfaceTextureManager::publishAll() {}
