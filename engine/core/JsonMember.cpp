/*
 * Reads stored values strictly by type but leniently by range: a wrong type throws, while a number
 * too large for the target is logged and replaced by the caller's fallback. Ranges are checked
 * before the cast, because converting an out-of-range double to an integer is undefined.
 */
#include "engine/core/JsonMember.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/Logging.h"

const nlohmann::json& jsonMember(const nlohmann::json& object, const std::string& key) {
    // One shared null serves all misses; a hit refers into `object` and lives only as long as it
    // does.
    static const nlohmann::json missing;
    if (!object.is_object()) {
        throw nlohmann::json::type_error::create(
            305, "cannot use operator[] with a string argument with " + std::string(object.type_name()), &object);
    }
    auto found = object.find(key);
    return found == object.end() ? missing : *found;
}

int32_t jsonInt32(const nlohmann::json& value, const char* what, int32_t outOfRange) {
    constexpr double lowest = INT32_MIN;
    constexpr double highest = INT32_MAX;
    bool isInRange = true;
    // Unsigned comes first because is_number_integer is true for it too: 18446744073709551615 read
    // as int64_t would become -1 and pass.
    if (value.is_number_unsigned()) {
        isInRange = value.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX);
    } else if (value.is_number_integer()) {
        const int64_t n = value.get<int64_t>();
        isInRange = n >= INT32_MIN && n <= INT32_MAX;
    } else if (value.is_number_float()) {
        // Truncating first lets 2147483647.9 through as 2147483647.
        const double x = std::trunc(value.get<double>());
        isInRange = x >= lowest && x <= highest;  // false for NaN
    } else if (!value.is_boolean()) {
        return value.get<int32_t>();  // the library's type error
    }
    if (!isInRange) {
        logMessage("Ignoring %s %s: out of range, read as unknown", what, value.dump().c_str());
        return outOfRange;
    }
    if (value.is_number_float()) return static_cast<int32_t>(std::trunc(value.get<double>()));
    return value.get<int32_t>();
}

float jsonFloat32(const nlohmann::json& value, const char* what, float outOfRange) {
    if (value.is_boolean()) return value.get<bool>() ? 1.0f : 0.0f;
    const double x = value.get<double>();  // the library's type error for anything but a number
    // Written as a negated comparison so that NaN is refused too; 1e39 also ends here.
    if (!(std::fabs(x) <= static_cast<double>(std::numeric_limits<float>::max()))) {
        logMessage("Ignoring %s %s: no float holds it", what, value.dump().c_str());
        return outOfRange;
    }
    return static_cast<float>(x);
}
