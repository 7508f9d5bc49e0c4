#pragma once
// Sources the stress scenarios add by the program's own roads: input kinds through the bridge, files
// through the node editor (which checks the file and picks a video or an image source by its suffix).
#include <QString>

class NodeEditorView;

// A new input source of the given kind (5 text, 3 icon, 2 image, 1 video file) with an optional path;
// empty when the engine added nothing.
QString addInputSource(int kind, const QString& path);
// The file through the node editor; empty for a file it refuses.
QString addFile(NodeEditorView* editor, const QString& path);
