#pragma once
// The catalogue previews of the flat interface (hlc_create_preview and its siblings): effects and
// generator scenes rendered at 320 x 180 outside the graph, one per preview id.
//
// Threads: engine thread only; the table is made, changed and read there.
#include <memory>
#include <string>

class Connectable;

// The node that renders the preview with that id: its generator source for a generator preview,
// else its effect; null for an id that names no preview.
std::shared_ptr<Connectable> previewConnectable(const std::string& id);

// Size of a catalogue preview's frame.
constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 180;
