/*
 * Assembles the settings list in one pass: an add operation appends a descriptor with its kind,
 * range and default, and the caller then fills in optional fields through the returned reference.
 * That reference points into the growing vector, so it has to be used up before the next add. The
 * order of the calls is the order of the resulting list. Keys, limits and defaults are taken as
 * given, so a new entry needs a key not used before and a default that lies within its range or
 * among its options.
 */
#include "engine/core/SettingsSchema.h"

#include <tuple>

#include <nlohmann/json.hpp>

namespace {
// One add operation per kind; each appends a descriptor and returns it for the optional fields.
class SchemaBuilder {
public:
    // May reallocate on any add, which invalidates the references returned earlier.
    std::vector<SettingDescriptor> list;

    SettingDescriptor& toggle(const char* key, const char* section, const char* label, const char* description,
                              bool defaultValue) {
        SettingDescriptor& d = add(key, section, label, description, SettingKind::Toggle);
        d.setDefaultValue(defaultValue);
        return d;
    }

    // Serves both Integer and Number. The limits are enforced later by SettingsStore::normalize,
    // which clamps to them; step and decimals play no part there, so 85 given to a setting with
    // step 10 stays 85.
    SettingDescriptor& number(const char* key, const char* section, const char* label, const char* description,
                              SettingKind kind, double minimum, double maximum, double step, int decimals,
                              const char* unit, double defaultValue) {
        SettingDescriptor& d = add(key, section, label, description, kind);
        d.minimum = minimum;
        d.maximum = maximum;
        d.step = step;
        d.decimals = decimals;
        d.unit = unit;
        // An Integer default is held as a JSON integer, so 1920.0 becomes 1920, the same type
        // normalize gives a rounded value. The cast drops a fraction, so such a default should be
        // whole.
        if (kind == SettingKind::Integer) d.setDefaultValue(static_cast<int64_t>(defaultValue));
        else d.setDefaultValue(defaultValue);
        return d;
    }

    SettingDescriptor& choice(const char* key, const char* section, const char* label, const char* description,
                              std::vector<SettingOption> options, const char* defaultValue) {
        SettingDescriptor& d = add(key, section, label, description, SettingKind::Choice);
        d.options = std::move(options);
        // This has to equal one option's value exactly: normalize compares the strings, and a
        // default outside the list could not be chosen through set.
        d.setDefaultValue(defaultValue);
        return d;
    }

    // Any string is accepted for this kind; normalize does not look at whether the path exists.
    SettingDescriptor& folder(const char* key, const char* section, const char* label, const char* description) {
        SettingDescriptor& d = add(key, section, label, description, SettingKind::Folder);
        d.setDefaultValue("");
        return d;
    }

    // Leaves the default unset, so defaultValue() gives null. normalize also gives null for this
    // kind, and set therefore refuses any value for an action's key.
    SettingDescriptor& action(const char* key, const char* section, const char* label, const char* description) {
        return add(key, section, label, description, SettingKind::Action);
    }

    // Keeps the beat offsets alike in section, range and search words, so that only key, texts and
    // default differ. The kind is Number, so 12.5 is stored as it is although decimals is 0, while
    // 300 is clamped to 250.
    SettingDescriptor& beatOffset(const char* key, const char* label, const char* description, double defaultValue) {
        SettingDescriptor& d = number(key, "Audio", label, description, SettingKind::Number, -250, 250, 1, 0, "ms",
                                      defaultValue);
        d.group = "Beat Timing";
        d.keywords = "latency delay sync nudge offset";
        return d;
    }

private:
    SettingDescriptor& add(const char* key, const char* section, const char* label, const char* description,
                           SettingKind kind) {
        SettingDescriptor d;
        d.key = key;
        d.section = section;
        d.label = label;
        d.description = description;
        d.kind = kind;
        // The element is taken from the vector after the move, so the caller edits the stored
        // descriptor and not the local one. The next push_back may relocate it, after which the
        // returned reference dangles.
        list.push_back(std::move(d));
        return list.back();
    }
};
}  // namespace

std::vector<SettingDescriptor> buildSettingsSchema() {
    SchemaBuilder s;

    // The assignment chained to the call writes straight into the element just added, which works
    // because the add operations return a reference and not a copy.
    s.choice("appearance.theme", "Appearance", "Theme",
             "Colours for the app. Default follows the system's light or dark mode.",
             {{"default", "Default"},
              {"midnight", "Midnight"},
              {"daylight", "Daylight"},
              {"ember", "Ember"},
              {"arctic", "Arctic"},
              {"forest", "Forest"}},
             "default")
        .restartFlags = SettingNeedsRestart;
    s.toggle("display.nodeHints", "Appearance", "Show Node Hints",
             "Tips on the canvas, such as how to blend two nodes.", true)
        .keywords = "tips help canvas";

    s.choice("output.resolution", "Output", "Resolution", "The size every source and effect renders at.",
             {{"240p", "240p (426 x 240)"},
              {"360p", "360p (640 x 360)"},
              {"480p", "480p (854 x 480)"},
              {"720p", "720p (1280 x 720)"},
              {"1080p", "1080p (1920 x 1080)"},
              {"1440p", "1440p (2560 x 1440)"},
              {"4k", "4K (3840 x 2160)"},
              {"custom", "Custom"}},
             "720p")
        .keywords = "size quality 4k hd custom";
    // Both rows must deduce to the same tuple type for the braced list to compile, so writing 1080
    // instead of 1080.0 in one row alone would break the loop.
    for (auto [key, label, description, maximum, defaultValue] :
         {std::tuple{"output.customWidth", "Width", "The custom resolution's width.", 7680.0, 1920.0},
          std::tuple{"output.customHeight", "Height", "The custom resolution's height.", 4320.0, 1080.0}}) {
        SettingDescriptor& d =
            s.number(key, "Output", label, description, SettingKind::Integer, 64, maximum, 1, 0, "px", defaultValue);
        d.keywords = "custom resolution size";
        // The key=value form ties both fields to one choice, so the text after the equals sign has
        // to match that option's stored value, not its label. A bare key, as output.advanceFade
        // uses, names a toggle instead.
        d.dependsOn = "output.resolution=custom";
    }
    // The rates are stored as text. They have to be read with stringValue, since numberValue gives
    // 0 for any string, and set refuses the number 60 where it accepts the string "60".
    s.choice("output.frameRate", "Output", "Frame Rate",
             "How often a frame is rendered. Lower uses less power and GPU; higher is smoother on fast displays.",
             {{"24", "24 fps"}, {"30", "30 fps"}, {"60", "60 fps"}, {"120", "120 fps"}}, "60")
        .keywords = "fps performance smooth";
    s.toggle("output.autoAdvance", "Output", "Advance Output Window Automatically",
             "When the node an output window shows is deleted, show the next one instead of closing.", true)
        .group = "Output Window";
    {
        // The braces end the reference's scope with this setting, so it can't be used after the
        // next add has made it stale. A fade of 2.5 would be clamped to 2.
        SettingDescriptor& d =
            s.number("output.advanceFade", "Output", "Advance Fade",
                     "Crossfade when the output window moves to another node.", SettingKind::Number, 0, 2, 0.1, 1,
                     "s", 0.3);
        d.group = "Output Window";
        d.dependsOn = "output.autoAdvance";
    }
    {
        SettingDescriptor& d = s.toggle("output.reopenWindows", "Output", "Reopen Output Windows",
                                        "At launch, reopen the output windows that were open at quit, on the same "
                                        "displays and full screen if they were.",
                                        true);
        d.group = "Output Window";
        d.keywords = "launch display projector fullscreen restore preview";
    }
    {
        SettingDescriptor& d = s.toggle("output.stretchPreviews", "Output", "Stretch Preview Windows",
                                        "Fill preview windows, ignoring the output's aspect ratio.", false);
        d.group = "Output Window";
        d.keywords = "aspect fill";
    }

    s.toggle("audio.startOnLaunch", "Audio", "Start Audio on Launch",
             "Turn audio analysis on when Halcyra starts, with the input used last.", false)
        .keywords = "input analysis microphone automatic";
    s.choice("audio.tempoRange", "Audio", "Tempo Range",
             "Tempos outside the range show doubled or halved. Choose 90-180 to see drum & bass as 174 rather "
             "than 87.",
             {{"auto", "Automatic (60-200)"},
              {"60-120", "60-120 BPM"},
              {"80-160", "80-160 BPM"},
              {"90-180", "90-180 BPM"},
              {"100-200", "100-200 BPM"}},
             "auto")
        .keywords = "bpm octave half double drum bass";
    s.beatOffset("audio.beatOffsetFile", "Audio Files",
                 "Moves the beat pulse earlier (+) or later (-) to line up with what you hear. Automatic tempo only.",
                 0);
    s.beatOffset("audio.beatOffsetInput", "Inputs", "Microphones and audio interfaces.", 0);
    // Starts at 35 where the other two offsets start at 0, so resetting the Audio section brings
    // back 35 here.
    s.beatOffset("audio.beatOffsetSystem", "System Audio", "Audio playing on this computer.", 35);

    s.toggle("performance.frameCache", "Performance", "Cache Video Clips",
             "Decode clips into memory so looping, scrubbing and reverse play are instant. Applies to clips as "
             "they load.",
             true)
        .keywords = "video file ram memory scrub reverse frame";
    // The sizes are megabytes held as text, 2048 being labelled 2 GB, because the same setting
    // must also hold the word auto.
    s.choice("performance.frameCacheBudget", "Performance", "Cache Memory",
             "The most memory clip caches use. Automatic suits most computers.",
             {{"auto", "Automatic"},
              {"1024", "1 GB"},
              {"2048", "2 GB"},
              {"4096", "4 GB"},
              {"8192", "8 GB"},
              {"16384", "16 GB"}},
             "auto")
        .dependsOn = "performance.frameCache";

    s.toggle("graph.clearOnDisconnect", "Graph", "Clear Output on Disconnect",
             "When an effect loses its input, show nothing rather than its last frame.", true);
    s.toggle("browser.livePreview", "Browser", "Live Previews",
             "Animate the previews of sources and effects in the browser.", true)
        .keywords = "thumbnails animate";

    s.toggle("midi.smoothing", "MIDI", "Smooth MIDI Controls",
             "Glide parameters to new MIDI values instead of jumping.", false)
        .keywords = "controller glide";
    s.number("midi.smoothingMs", "MIDI", "Smoothing Time", "How long a glide to a new MIDI value takes.",
             SettingKind::Number, 0, 4000, 10, 0, "ms", 80)
        .dependsOn = "midi.smoothing";

    s.choice("screenshots.format", "Screenshots", "Format", "The file type screenshots are saved as.",
             {{"png", "PNG"}, {"jpeg", "JPEG"}}, "png");
    s.folder("screenshots.folder", "Screenshots", "Folder", "Where screenshots are saved.");

    // Replaces the default visibility of 3, which has bits 1 and 2 set, with bit 2 alone.
    s.toggle("updates.check", "Updates", "Check for Updates", "Look for a newer version once a day.", true)
        .visibility = SettingListedInDialog;

    s.action("advanced.copyDiagnostics", "Advanced", "Copy Diagnostics",
             "Version, system, graphics, displays, changed settings and whether the last session crashed, to paste "
             "into a bug report.")
        .keywords = "support bug report crash hang system info gpu";
    s.action("advanced.openLogs", "Advanced", "Open Logs Folder", "Logs, and any crash or hang reports.")
        .keywords = "crash hang report debug";
    s.action("advanced.openData", "Advanced", "Open Data Folder",
             "Settings, the session, workspaces and the library.");
    s.action("advanced.resetAll", "Advanced", "Reset All Settings",
             "Every setting back to its default. Workspaces aren't affected.")
        .keywords = "defaults restore";
    // The list is a member of a local object, so a plain return would copy the whole vector; the
    // move hands over its storage.
    return std::move(s.list);
}
