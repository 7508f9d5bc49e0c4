/*
 * Forwards free functions to the engine loop's task queue and to the config service's workspace
 * state.
 */
#include "engine/core/EngineHooks.h"

#include "engine/runtime/ConfigService.h"
#include "engine/runtime/EngineLoop.h"

void enqueueEngineTask(const std::function<void()>& task) { EngineLoop::instance().enqueue(task); }
void markWorkspaceDirty() { ConfigService::getService()->markDirty(); }
void forgetOpenWorkspace() { ConfigService::getService()->clearWorkspace(); }
