// Linked into every program of the address-sanitizer build. RtAudio's PulseAudio device listing asks
// the server for its defaults and both device lists and never releases those three queries. libpulse
// keeps released queries on a free list and hands their memory out again, so a query RtAudio leaks
// carries the allocation stack of whichever query first had that memory, often one of Halcyra's: no
// suppression can tell it by its stack. These wrappers tell the leak check to ignore a query whose
// answer goes to RtAudio's own code. Halcyra's queries answer to Halcyra's code, and one it forgets
// is still reported.
#include <dlfcn.h>
#include <pulse/introspect.h>
#include <sanitizer/lsan_interface.h>

#include <cstring>

namespace {

bool isRtAudioCode(const void* code) {
    Dl_info info;
    return code && dladdr(code, &info) && info.dli_fname && std::strstr(info.dli_fname, "librtaudio");
}

template <typename Function>
Function libpulse(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

template <typename Callback>
pa_operation* ignoredIfRtAudios(pa_operation* query, Callback callback) {
    if (query && isRtAudioCode(reinterpret_cast<const void*>(callback))) __lsan_ignore_object(query);
    return query;
}

}  // namespace

// Weak: the engine's objects and its shared library each carry a copy.
extern "C" {

[[gnu::weak]] pa_operation* pa_context_get_server_info(pa_context* context, pa_server_info_cb_t callback, void* data) {
    static auto query = libpulse<decltype(&pa_context_get_server_info)>("pa_context_get_server_info");
    return ignoredIfRtAudios(query(context, callback, data), callback);
}

[[gnu::weak]] pa_operation* pa_context_get_sink_info_list(pa_context* context, pa_sink_info_cb_t callback, void* data) {
    static auto query = libpulse<decltype(&pa_context_get_sink_info_list)>("pa_context_get_sink_info_list");
    return ignoredIfRtAudios(query(context, callback, data), callback);
}

[[gnu::weak]] pa_operation* pa_context_get_source_info_list(pa_context* context, pa_source_info_cb_t callback, void* data) {
    static auto query = libpulse<decltype(&pa_context_get_source_info_list)>("pa_context_get_source_info_list");
    return ignoredIfRtAudios(query(context, callback, data), callback);
}

}  // extern "C"
