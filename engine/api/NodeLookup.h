#pragma once
// Node lookups shared by the flat interface's entries; engine thread.
#include <memory>
#include <string>

class Connectable;
class Shader;

// The video source with that id, else the effect with that id; null for none.
std::shared_ptr<Connectable> findConnectable(const std::string& id);
// The effect with that id; else the generator effect of the generator source with that id.
std::shared_ptr<Shader> findShader(const std::string& id);
