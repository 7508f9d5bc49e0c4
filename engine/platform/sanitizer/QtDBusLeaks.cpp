// Linked into every program of the address-sanitizer build. Qt's D-Bus module opens the session bus
// on a thread of its own, and where none runs libdbus keeps a buffer of the failed start of one.
// libdbus has no frame pointers, so the leak check sees that buffer only by an unnamed libdbus frame,
// the same as a D-Bus message Halcyra forgets: no suppression can tell them apart. This wrapper tells
// the leak check to ignore what libdbus allocates while it opens a bus for Qt. Halcyra opens only
// private connections of its own (dbus_connection_open_private), and what it forgets is reported.
#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <cstring>

struct DBusConnection;
struct DBusError;

namespace {

bool isQtDBusCode(const void* code) {
    Dl_info info;
    return code && dladdr(code, &info) && info.dli_fname && std::strstr(info.dli_fname, "libQt6DBus");
}

}  // namespace

// Weak: the engine's objects and its shared library each carry a copy.
extern "C" {

[[gnu::weak]] DBusConnection* dbus_bus_get_private(int type, DBusError* error) {
    using Open = DBusConnection* (*)(int, DBusError*);
    static auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dbus_bus_get_private"));
    if (!isQtDBusCode(__builtin_return_address(0))) return open(type, error);
    __lsan_disable();
    DBusConnection* connection = open(type, error);
    __lsan_enable();
    return connection;
}
}
