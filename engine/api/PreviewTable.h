#pragma once
// The catalogue previews of the flat interface (hlc_create_preview and its siblings): effects and
// generator scenes rendered at 320 x 180 outside the graph, one per preview id.
//
// Threads: engine thread only; the table is made, changed and read there.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// previewConnectable, which finds a preview's node, is declared with the shared outputs that look
// previews up (engine/sources/IOSurfaceTextureManager.h) and defined in PreviewEntries.cpp.

// The preview budget: on the engine thread the previews get a quarter of the frame period of GPU
// time per step, rendered in turn, a new preview first. From the measured cost of one preview and
// the share, the number of previews to render now (0 when the credit does not reach one);
// `creditMs` carries what is left.
int previewTurns(int count, double costMs, double shareMs, double& creditMs);
constexpr double kPreviewBudgetShare = 0.25;
// Previews rendered since start; for figures.
uint64_t previewRenders();
// Previews that exist now.
size_t previewCount();

// Size of a catalogue preview's frame.
constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 180;
