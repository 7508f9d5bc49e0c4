#pragma once
// The workspace file that is open: written into config.json as "workspace" {"name", "path"}.
#include <string>

struct Workspace {
    std::string name;
    std::string path;
};
