#pragma once
// The engine-side media and playback controls. The drawing ones run inside a Dear ImGui window
// the caller has begun, on the thread that owns the context (nothing in the program begins one:
// its user interface is Qt).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/ImGuiWidgets.h"

class Parameter;
class Oscillator;
struct ImFont;

namespace CommonViews {

// ---- Shared drawing pieces ------------------------------------------------------------------
// Fill colours of the framed buttons by state: idle, hovered, held (or on).
ImU32 idleColour();
ImU32 hoveredColour();
ImU32 heldColour();
// The fill of a state (2 held, 1 hovered, else idle), the state of the item just drawn, and a framed
// button's rounded fill at a screen position.
ImU32 stateColour(int32_t state);
int32_t lastItemState();
void fillFrame(ImVec2 screenPosition, ImVec2 size, ImU32 colour);
// A combo over a list of texts; true when the choice changed.
bool comboOver(const char* id, int* choice, const std::vector<std::string>& options);

// Pushes `font` for the life of the scope; an empty slot keeps the current font.
class FontScope {
public:
    explicit FontScope(ImFont* font);
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    bool isPushed;
};

void Heading(const std::string& text, bool withSpacing);
void SubHeading(const std::string& text, bool withSpacing);
void ParameterTitle(const std::string& text, bool withSpacingAfter);
void SmallText(const std::string& text);
void Spacer(int count);
// A 16 x 16 text button in the button font, faint text on no frame.
bool TextButton(const std::string& label, const std::string& id);
// The icon cache's picture `name`; an unknown name leaves the space empty.
void Icon(const std::string& name, float width, float height);
// A framed square with an icon scaled to fit (size / iconScale, whichever is smaller).
bool IconButton(const std::string& id, const std::string& iconName, ImVec2 size, ImVec2 iconScale);
bool FramedTextButton(Parameter& p, const std::string& label, ImVec2 size);

// ---- Parameter rows ---------------------------------------------------------------------------
// Every control writes the value with the Parameter's mirror rule (intValue truncated, boolValue
// above 0.0001). Controls that need a service's shared hold of the Parameter do nothing for one
// not held by a std::shared_ptr.
bool SliderControl(const std::string& id, Parameter& p, float width);
bool IntSliderControl(const std::string& id, Parameter& p, float width);
// Title, slider, reset and expand; expanded, a second line of favourite, oscillator and audio
// buttons (and MIDI while MIDI is on). Returns the slider's changed flag.
bool ParameterSlider(Parameter& p, const std::shared_ptr<Oscillator>& oscillator);
bool ParameterIntSlider(Parameter& p);
// The three-state framed buttons: their colour follows Parameter::uiState one frame late.
bool ResetButton(const std::string& id, Parameter& p, ImVec2 size, ImVec2 inset);
bool ExpandButton(Parameter& p);
void FavoriteButton(Parameter& p, ImVec2 size, ImVec2 iconScale);
// While MIDI is on: the bound control's descriptor, "Learning" (a click ends it), "..." while
// another Parameter learns, else "MIDI"; a click otherwise starts learning for `p`.
void MidiSelector(Parameter& p, ImVec2 size);
// The audio feature driving `p` (a click removes it, with shift and scale sliders below), or a
// button listing the current audio source's features; nothing without a current audio source.
void AudioButton(Parameter& p, ImVec2 size);
void OscillatorButton(const std::string& id, const std::shared_ptr<Oscillator>& oscillator, Parameter& p, ImVec2 size,
                      ImVec2 iconScale);
bool Checkbox(Parameter& p);
// A combo over `options`; a Parameter without options of its own takes a copy of them.
bool OptionSelector(Parameter& p, const std::vector<std::string>& options, bool withTitle);
// The colour editor, a button that keeps the colour in the shared history, and the history's combo
// (choosing gives the Parameter a new colour array).
void ColorSelector(Parameter& p);

// A 256 x 144 area showing the crop; a drag across it sets a new one, normalised whichever way it
// was dragged (a click alone gives a crop of no size at that point). True when a drag ended and
// changed the crop.
bool CropSelector(const std::string& id, Parameter& minX, Parameter& maxX, Parameter& minY, Parameter& maxY);

// The name of the tile at `index`, empty when there is none (an index out of range never reaches
// the list).
std::string tileName(const std::vector<std::shared_ptr<ParameterTileItem>>& tiles, int index);

// The picker under the icon and texture selectors: `caption`, then a button named after the
// current tile that opens and closes, per Parameter (`openFlags` by paramId), a 400 x 300 window
// of the tiles beside it; a chosen tile's index goes into `selected`. The grid is drawn every open
// frame, or with `isGridOnlyWhenShown` only when the window is shown. True when a tile was chosen.
bool TileSelector(const char* caption, Parameter& selected,
                  const std::vector<std::shared_ptr<ParameterTileItem>>& tiles, std::map<std::string, bool>& openFlags,
                  ImGuiWindowFlags windowFlags, bool isGridOnlyWhenShown);

// The icon library's icons and the texture library's textures as picker tiles.
bool IconSelector(Parameter& p);
bool TextureSelector(Parameter& p);

// The fourteen blend modes in the order of their numbers.
const std::vector<std::string>& blendModeNames();
// Mode combo, the flip toggle where the order matters, and (expanded) the amount slider for Mix or
// the option checkbox for the others. All but `mode` may be null.
void BlendModeSelector(Parameter& mode, Parameter* flip, Parameter* option, Parameter* amount,
                       const std::shared_ptr<Oscillator>& amountOscillator);
void FlipToggle(const std::string& id, Parameter& flip, ImVec2 size);
bool PlayPauseButton(const std::string& id, bool isPlaying, ImVec2 size, ImVec2 inset);
// Two handles over the joint range of `low` and `high`, showing `text`.
void RangeSlider(Parameter& low, Parameter& high, const std::string& text, bool isHighlighted);
// A range of a clip as fractions, shown as "start : end" times.
void PlaybackRangeSlider(Parameter& start, Parameter& end, float durationSeconds, bool isHighlighted);
// The play position as a fraction, shown as "position : duration", and its reset button.
bool PlaybackPositionSlider(Parameter& position, float durationSeconds, float width);
bool LabeledCombo(Parameter& p, const std::vector<std::string>& options, float width);
bool CompactSlider(Parameter& p, bool isSameLine, ImGuiSliderFlags flags);
bool InvisibleIconButton(const std::string& id);
// A pad for x and y beside their two slider rows.
void Position2DSelector(const std::string& title, const std::string& id, Parameter& x, Parameter& y,
                        const std::shared_ptr<Oscillator>& xOscillator, const std::shared_ptr<Oscillator>& yOscillator,
                        float aspectRatio);

// "mm:ss", with "h:" before it from one hour on: 65.9 s gives "01:05", 3725 s "1:02:05".
std::string formatTime(float seconds);

// The blend modes whose result depends on the order of the two pictures, which the flip toggle
// swaps: Mix (0), 7, 8, 9, 10 and Burn (12).
bool isFlipShownFor(int blendMode);

}  // namespace CommonViews
