// Linked into every program of the address-sanitizer build. The leak check runs at exit, after
// the GL loader has unloaded the software driver: the driver's allocations can then no longer be
// named, so its suppressions no longer apply. Loading the driver once more with RTLD_NODELETE
// keeps it mapped until the process ends.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

struct GlDriverPin {
    GlDriverPin() {
        const char* configured = std::getenv("LIBGL_DRIVERS_PATH");
        for (const char* folder : {configured, "/usr/lib/x86_64-linux-gnu/dri", "/usr/lib64/dri", "/usr/lib/dri"}) {
            if (!folder || !*folder) continue;
            const std::string path = std::string(folder) + "/swrast_dri.so";
            if (dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE)) return;
        }
    }
} pin;

}  // namespace
