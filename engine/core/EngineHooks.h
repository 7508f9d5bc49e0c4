#pragma once
// What the rooms below the runtime ask of it, declared on the floor so that they include nothing
// above them. engine/runtime defines each (EngineHooks.cpp).
#include <functional>

// Any thread, any time: `task` runs on the engine thread at the start of a later frame step
// (EngineLoop::enqueue).
void enqueueEngineTask(const std::function<void()>& task);
// Any thread; cheap: something that belongs in the workspace changed, so config.json is saved soon
// (ConfigService::markDirty).
void markWorkspaceDirty();
// Engine thread: the graph was cleared, so no workspace file stands for it any more
// (ConfigService::clearWorkspace).
void forgetOpenWorkspace();
