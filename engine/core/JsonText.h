#pragma once
// Parsing JSON that comes from outside (files, replies of the web service, shared strands) with a
// bound on nesting. The JSON library copies, compares and writes documents recursively, so a
// document a hundred thousand brackets deep overflows the stack of whatever thread touches it;
// such documents are refused at the parse instead.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace JsonText {
// Deeper than anything the program writes (a workspace nests about ten levels).
constexpr int maxDepth = 128;

// The document `text` holds, or a discarded value (is_discarded()) when it is not JSON or nests
// deeper than maxDepth; then `why` says which, in a few words fit for a log line. Never throws.
nlohmann::json parse(const std::string& text, std::string& why, bool ignoreComments = false);
nlohmann::json parse(const std::string& text);
}  // namespace JsonText
