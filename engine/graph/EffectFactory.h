#pragma once
// The effect factory: one switch from a ShaderType to its effect and settings classes. It registers,
// connects and notifies nothing; its callers do (ShaderChainerService::makeShader forwards here).
//
// Threads: the thread that holds the engine's GL context (setup loads programs).
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/effects/generators/ShaderTypes.h"

class Shader;

// A new effect of `type` carrying `shaderId` (not checked for uniqueness), its settings made from
// `config` (a non-object keeps the defaults) and its setup already run. Null, with a log line, for a
// number without a class (0, 51, 65, 70, 130, 145, outside 0..189). Exceptions of the constructors
// and of setup reach the caller.
std::shared_ptr<Shader> makeEffect(ShaderType type, std::string shaderId, nlohmann::json config);

// ---- Catalogue availability
// Whether makeEffect can make `type`: a number with a class. Keep in step with makeEffect's
// switch; the catalogue test checks both.
bool effectClassAvailable(ShaderType type);
