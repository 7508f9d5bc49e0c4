/*
 * Keeps engine previews in step with the keys a grid wants. setVisibleKeys trims old previews and
 * startNext queues one creation; its result returns to the GUI thread in previewCreated, which
 * starts the next. creatingKey marks the creation under way and blocks a second one.
 */
#include "app/browser/PreviewPool.h"

#include <QCoreApplication>
#include <QPointer>

#include "bridge/EngineBridge.h"

PreviewPool::PreviewPool(QObject* parent) : QObject(parent) {
    // One thread runs the jobs one after another in the order queued, so creations and
    // destructions from this pool never overlap.
    worker.setMaxThreadCount(1);
    worker.setObjectName("hlc-preview-pool");
}

PreviewPool::~PreviewPool() {
    clear();
    worker.waitForDone();
}

PreviewPool::Key PreviewPool::parseKey(const QString& key) {
    const int colon = key.indexOf(':');
    if (colon < 0) return {};
    const QString kind = key.left(colon);
    if (kind != "shader" && kind != "source") return {};
    return {true, key.mid(colon + 1).toInt(), kind == "source"};
}

void PreviewPool::setVisibleKeys(const QStringList& keys) {
    wanted.clear();
    for (const QString& key : keys)
        if (parseKey(key).previewable) wanted.append(key);

    // Walks backwards so the first wanted key ends up in front: with wanted A, B and recency C, B,
    // A the result is A, B, C.
    for (auto it = wanted.crbegin(); it != wanted.crend(); ++it) {
        if (recency.contains(*it)) {
            recency.removeOne(*it);
            recency.prepend(*it);
        } else if (previews.contains(*it)) {
            recency.prepend(*it);
        }
    }

    int unwanted = 0;
    for (int i = 0; i < recency.size();) {
        const QString key = recency.at(i);
        // The counter rises for unwanted keys alone. With 3 wanted and 10 unwanted previews, the 2
        // least recent unwanted ones are destroyed.
        if (wanted.contains(key) || ++unwanted <= kKeptBeyondWanted) {
            ++i;
            continue;
        }
        recency.removeAt(i);
        const QString id = previews.take(key);
        if (!id.isEmpty()) startDestroy(id);
    }
    startNext();
}

void PreviewPool::startNext() {
    if (!creatingKey.isEmpty() || !EngineBridge::instance().isRunning()) return;
    QString next;
    for (const QString& key : wanted) {
        if (!previews.contains(key)) {
            next = key;
            break;
        }
    }
    if (next.isEmpty()) return;
    const Key parsed = parseKey(next);
    creatingKey = next;
    QPointer<PreviewPool> self(this);
    worker.start([self, next, parsed] {
        const QString id = EngineBridge::instance().createPreview(parsed.shaderType, parsed.asSource);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, next, id] {
                if (!self) {
                    // Off the GUI thread: a popup closing as its preview arrives never waits a frame.
                    if (!id.isEmpty())
                        QThreadPool::globalInstance()->start([id] { EngineBridge::instance().destroyPreview(id); });
                    return;
                }
                self->previewCreated(next, id);
            },
            Qt::QueuedConnection);
    });
}

void PreviewPool::previewCreated(const QString& key, const QString& id) {
    creatingKey.clear();
    if (!id.isEmpty()) {
        // The grid may have scrolled on during the creation; a preview nobody wants any more is
        // destroyed at once.
        if (wanted.contains(key)) {
            previews.insert(key, id);
            recency.removeOne(key);
            recency.prepend(key);
            emit changed();
        } else {
            startDestroy(id);
        }
    }
    startNext();
}

void PreviewPool::startDestroy(const QString& id) {
    worker.start([id] { EngineBridge::instance().destroyPreview(id); });
}

// A creation under way still reports back later. As wanted is empty by then, unless new keys were
// set, previewCreated destroys its result.
void PreviewPool::clear() {
    wanted.clear();
    recency.clear();
    const QStringList ids = previews.values();
    previews.clear();
    if (!EngineBridge::instance().isRunning()) return;
    for (const QString& id : ids) startDestroy(id);
    worker.waitForDone();
    emit changed();
}
