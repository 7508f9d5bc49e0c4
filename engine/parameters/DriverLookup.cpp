/*
 * Holds one process-wide lookup function; installing another replaces it.
 */
#include "engine/parameters/DriverLookup.h"

namespace {
DriverLookup& installed() {
    static DriverLookup lookup;
    return lookup;
}
}  // namespace

void setDriverLookup(DriverLookup lookup) {
    installed() = std::move(lookup);
}

std::shared_ptr<Parameter> findDriver(const std::string& sourceId, const std::string& name) {
    const DriverLookup& lookup = installed();
    // Calling an empty std::function would throw std::bad_function_call, hence the test.
    return lookup ? lookup(sourceId, name) : nullptr;
}
