#include "app/stress/StressSources.h"

#include <QFileInfo>

#include <cstdlib>

#include "app/editor/NodeEditorView.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"

namespace {

QString takeId(char* id) {
    const QString text = id ? QString::fromUtf8(id) : QString();
    std::free(id);
    return text;
}

}  // namespace

QString addInputSource(int kind, const QString& path) {
    const QByteArray file = path.toUtf8();
    QString id;
    switch (kind) {
        case 1: id = takeId(hlc_add_file_video_source(nullptr, file.constData())); break;
        case 2: id = takeId(hlc_add_image_video_source(nullptr, file.constData())); break;
        case 3: id = takeId(hlc_add_icon_video_source(nullptr)); break;
        case 5: id = takeId(hlc_add_text_video_source(nullptr)); break;
        default: break;
    }
    EngineBridge::onGraphChanged();  // image and icon sources do not notify themselves
    return id;
}

QString addFile(NodeEditorView* editor, const QString& path) {
    QString id = editor->addFileSource(path, nullptr);
    if (!id.isEmpty()) return id;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (NodeEditorView::videoSuffixes().contains(suffix)) return addInputSource(1, path);
    if (NodeEditorView::imageSuffixes().contains(suffix)) return addInputSource(2, path);
    return {};
}
