#pragma once
// Reading members of workspace sections the way their loaders expect.
#include <nlohmann/json_fwd.hpp>
#include <string>

// The member `key` of `object`, or a null value when it is absent, so that a typed read of a missing
// member fails with nlohmann's type error ("type must be ..., but is null"). A non-object raises the
// type error "cannot use operator[] with a string argument with <type>".
const nlohmann::json& jsonMember(const nlohmann::json& object, const std::string& key);
