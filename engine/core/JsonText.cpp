#include "engine/core/JsonText.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

json JsonText::parse(const std::string& text, std::string& why, bool ignoreComments) {
    bool isTooDeep = false;
    // `depth` is the number of containers open around the one that starts; values inside a refused
    // container are dropped as they are read, so the parse stays flat in memory whatever the input.
    json::parser_callback_t bound = [&isTooDeep](int depth, json::parse_event_t event, json&) {
        bool isStart = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        if (isStart && depth >= maxDepth) isTooDeep = true;
        return !isTooDeep;
    };
    try {
        json document = json::parse(text, bound, /*allow_exceptions=*/true, ignoreComments);
        if (!isTooDeep) return document;
        why = "nested deeper than " + std::to_string(maxDepth) + " levels";
    } catch (const json::exception& error) {
        why = isTooDeep ? "nested deeper than " + std::to_string(maxDepth) + " levels" : error.what();
    } catch (const std::exception& error) {  // out of memory
        why = error.what();
    }
    return json(json::value_t::discarded);
}

json JsonText::parse(const std::string& text) {
    std::string why;
    return parse(text, why);
}
