/*
 * Forwards each call unchanged to the engine bridge or the node editor and returns its answer.
 */
#include "app/stress/StressSources.h"

#include "app/editor/NodeEditorView.h"
#include "bridge/EngineBridge.h"

QString addInputSource(int kind, const QString& path) { return EngineBridge::instance().addInputSource(kind, path); }

QString addFile(NodeEditorView* editor, const QString& path) { return editor->addFileSource(path, nullptr); }
