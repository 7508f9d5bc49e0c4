// Icon and text source state entries. Every entry runs on the engine thread (handed over), so the
// frame step never sees a half-written text or font choice.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/api/EngineThread.h"
#include "engine/api/Strings.h"
#include "engine/api/halcyra_engine.h"
#include "engine/library/FontLibrary.h"
#include "engine/library/IconLibrary.h"
#include "engine/parameters/Parameter.h"
#include "engine/sources/IconSource.h"
#include "engine/sources/TextSource.h"
#include "engine/sources/VideoSourceService.h"

namespace {

// Only kind 5 plain text sources: the animated kinds are served by none of these entries.
std::shared_ptr<TextSource> textSource(const std::string& id) {
    auto source = VideoSourceService::getService()->videoSourceForId(id);
    if (!source || source->type != VideoSourceType_Text) return nullptr;
    auto text = std::dynamic_pointer_cast<TextSource>(source);
    // A text source without a displayText counts as not found, so the entries below dereference it
    // after testing only the returned pointer.
    return text && text->displayText ? text : nullptr;
}

// Gives null for an unknown id and for a source of another kind, so callers need one test for
// both.
std::shared_ptr<IconSource> iconSource(const std::string& id) {
    auto source = VideoSourceService::getService()->videoSourceForId(id);
    if (!source || source->type != VideoSourceType_Icon) return nullptr;
    return std::dynamic_pointer_cast<IconSource>(source);
}

// The count must be the one the array was allocated with; entries that are still null are fine,
// since free accepts null.
void freeStrings(char** strings, int count) {
    if (!strings) return;
    for (int i = 0; i < count; ++i) std::free(strings[i]);
    std::free(strings);
}

}  // namespace

HLCIconSourceState hlc_get_icon_source_state(const char* sourceId) {
    if (!sourceId) return {};
    return runOnEngineThread([id = std::string(sourceId)]() -> HLCIconSourceState {
        // Value-initialised, so the early return below hands back valid 0, count 0 and null
        // arrays, which hlc_free_icon_source_state accepts.
        HLCIconSourceState state{};
        auto source = iconSource(id);
        if (!source) return state;
        state.valid = 1;
        state.iconIndex = source->iconSettings->icon->intValue;
        // A local copy of the list, so the count, the three array sizes and the loop all go by one
        // length. With no icons, allocateRecords gives null and the loop never runs.
        const auto icons = IconLibrary::instance().icons();
        state.iconCount = static_cast<int>(icons.size());
        state.iconNames = allocateRecords<char*>(icons.size());
        state.iconPaths = allocateRecords<char*>(icons.size());
        state.iconCategories = allocateRecords<char*>(icons.size());
        std::error_code error;
        for (size_t i = 0; i < icons.size(); ++i) {
            state.iconNames[i] = copyCString(icons[i]->name);
            // With the error_code overload a path that cannot be resolved does not throw: it comes
            // back empty and is stored as "", so the three arrays stay in step.
            state.iconPaths[i] = copyCString(std::filesystem::absolute(icons[i]->path, error).string());
            state.iconCategories[i] = copyCString(icons[i]->category);
        }
        return state;
    });
}

void hlc_free_icon_source_state(HLCIconSourceState* state) {
    if (!state) return;
    freeStrings(state->iconNames, state->iconCount);
    freeStrings(state->iconPaths, state->iconCount);
    freeStrings(state->iconCategories, state->iconCount);
    // Clearing the pointers and the count makes a second call on the same record free nothing.
    state->iconNames = state->iconPaths = state->iconCategories = nullptr;
    state->iconCount = 0;
}

// The queue key joins the kind of edit and the source id: for a source "a", a waiting "icon:a"
// gives way to a newer "icon:a" but not to an icon chosen for another source.
void hlc_set_icon_source_icon(const char* sourceId, int index) {
    if (!sourceId) return;
    postToEngineThread([id = std::string(sourceId), index] {
        auto source = iconSource(id);
        // Checked when the task runs, against the library as it is then: with 12 icons, 11 is
        // accepted while 12 and -1 are dropped.
        if (!source || index < 0 || index >= static_cast<int>(IconLibrary::instance().size())) return;
        // Both number mirrors are written before setIcon, which is given no index. The state
        // getter reads intValue.
        source->iconSettings->icon->intValue = index;
        source->iconSettings->icon->value = static_cast<float>(index);
        source->setIcon();
    }, "icon:" + std::string(sourceId));
}

HLCTextSourceState hlc_get_text_source_state(const char* sourceId) {
    if (!sourceId) return {};
    return runOnEngineThread([id = std::string(sourceId)]() -> HLCTextSourceState {
        HLCTextSourceState state{};
        auto source = textSource(id);
        if (!source) return state;
        const DisplayText& t = *source->displayText;
        state.valid = 1;
        state.text = copyCString(t.text);
        state.fontSize = t.fontSize;
        state.x = t.x->value;
        state.y = t.y->value;
        state.fontIndex = t.fontSelector->intValue;
        // fontIndex is a place in this list, while hlc_set_text_source_font_index looks its index
        // up in editorFonts(), so both lists must keep the same order.
        const auto& names = FontLibrary::instance().editorFontNames();
        state.fontCount = static_cast<int>(names.size());
        state.fontNames = allocateRecords<char*>(names.size());
        for (size_t i = 0; i < names.size(); ++i) state.fontNames[i] = copyCString(names[i]);
        return state;
    });
}

void hlc_set_text_source_text(const char* sourceId, const char* text) {
    if (!sourceId || !text) return;
    // The task may run after this entry has returned, so it owns copies of both strings rather
    // than the caller's pointers.
    postToEngineThread([id = std::string(sourceId), value = std::string(text)] {
        if (auto source = textSource(id)) source->displayText->text = value;
    }, "text:" + std::string(sourceId));
}

void hlc_set_text_source_font_size(const char* sourceId, int fontSize) {
    if (!sourceId) return;
    postToEngineThread([id = std::string(sourceId), fontSize] {
        // Stored as given, with no range check here, so the state getter reports the requested
        // size.
        if (auto source = textSource(id)) source->displayText->fontSize = fontSize;
    }, "font-size:" + std::string(sourceId));
}

void hlc_set_text_source_font_index(const char* sourceId, int index) {
    if (!sourceId) return;
    postToEngineThread([id = std::string(sourceId), index] {
        auto source = textSource(id);
        const auto& fonts = FontLibrary::instance().editorFonts();
        if (!source || index < 0 || index >= static_cast<int>(fonts.size())) return;
        DisplayText& t = *source->displayText;
        // All three mirrors follow the index: 3 gives 3, 3.0 and true, while font 0 gives 0, 0.0
        // and false.
        t.fontSelector->intValue = index;
        t.fontSelector->value = static_cast<float>(index);
        t.fontSelector->boolValue = t.fontSelector->value > 0.0001f;
        // Name and path come from the same entry, so they must be changed together with the
        // selector.
        t.fontName = fonts[index].first;
        t.fontPath = fonts[index].second;
    }, "font:" + std::string(sourceId));
}

void hlc_set_text_source_position(const char* sourceId, float x, float y) {
    // Tested before queueing, so a NaN or infinite coordinate does not displace a good position
    // that is still waiting under the same key.
    if (!sourceId || !std::isfinite(x) || !std::isfinite(y)) return;
    postToEngineThread([id = std::string(sourceId), x, y] {
        if (auto source = textSource(id)) {
            source->displayText->x->value = x;
            source->displayText->y->value = y;
        }
    }, "text-position:" + std::string(sourceId));
}

void hlc_center_text_source(const char* sourceId) {
    if (!sourceId) return;
    // Posted without a key, unlike the setters above: centring takes its turn in the queue, after
    // the text, size or font edits queued before it.
    postToEngineThread([id = std::string(sourceId)] {
        if (auto source = textSource(id)) source->centerText();
    });
}
