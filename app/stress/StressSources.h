#pragma once
// Sources the stress scenarios add without the node editor's input hook, which the window may not have
// installed: input sources by kind, and files by their suffix.
#include <QString>

class NodeEditorView;

// A new input source of the given kind (5 text, 3 icon, 2 image, 1 video file) with an optional path;
// empty when the engine added nothing.
QString addInputSource(int kind, const QString& path);
// The file through the node editor; where its input hook adds nothing, straight to the engine by the
// file's suffix (a video or an image source). Empty for any other suffix.
QString addFile(NodeEditorView* editor, const QString& path);
