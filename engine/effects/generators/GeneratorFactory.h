#pragma once
// The generator of a shader source, by its generator index (ShaderSourceType, 0 to 104).
//
// Threads: the thread that holds the engine's GL context (setup loads the program).
#include <memory>

#include "engine/effects/generators/ShaderTypes.h"

class Shader;

// A new generator with settings of defaults, a new id, the display name of the index where its
// settings take a name, and its setup already run. Null for 27, 45 and 76 (indices without a
// generator) and for an index outside 0..104. Constructor exceptions reach the caller.
std::shared_ptr<Shader> makeGenerator(ShaderSourceType index);
