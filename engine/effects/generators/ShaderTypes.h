#pragma once
// The persisted numbering of effect classes: display names and the generator order.
// Pure lookups over constant tables; safe from any thread.
#include <cstdint>
#include <string>

// Number of an effect class, 0 to 189; 0 means no effect. Stored as "shaderType" in saved graphs.
using ShaderType = int32_t;
// Position of a generator in the generator order, 0 to 104; stored as "shaderSourceType".
using ShaderSourceType = int32_t;

// The display name of a type: "Select Shader" for 0, "Unknown Shader" for a number without a name.
std::string shaderTypeName(ShaderType type);
// The type of the generator at an index; 0 for an index without a generator or out of range.
ShaderType shaderTypeForSourceType(ShaderSourceType index);
// Whether a generator index makes a generator: 0 to 104 but 27, 45 and 76 (11 is the empty one).
bool hasGenerator(ShaderSourceType index);
// shaderTypeName of the generator at an index ("Select Shader" for an index without a type).
std::string shaderSourceTypeName(ShaderSourceType index);
// Whether effects of the type react to sound (the engine interface reports it per node).
bool isAudioReactiveType(ShaderType type);
