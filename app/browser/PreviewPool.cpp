#include "app/browser/PreviewPool.h"

#include <QCoreApplication>
#include <QPointer>

#include "bridge/EngineBridge.h"

namespace {
PreviewPool::Engine bridgeEngine() {
    return {[](int type, bool asSource) { return EngineBridge::instance().createPreview(type, asSource); },
            [](const QString& id) { EngineBridge::instance().destroyPreview(id); },
            [] { return EngineBridge::instance().isRunning(); }};
}
}  // namespace

PreviewPool::PreviewPool(QObject* parent) : PreviewPool(bridgeEngine(), parent) {}

PreviewPool::PreviewPool(Engine engineCalls, QObject* parent) : QObject(parent), engine(std::move(engineCalls)) {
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
    if (!creatingKey.isEmpty() || !engine.isRunning || !engine.isRunning()) return;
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
    Engine calls = engine;
    worker.start([self, calls, next, parsed] {
        const QString id = calls.create ? calls.create(parsed.shaderType, parsed.asSource) : QString();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, calls, next, id] {
                if (!self) {
                    if (!id.isEmpty() && calls.destroy) calls.destroy(id);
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
    auto destroy = engine.destroy;
    worker.start([destroy, id] {
        if (destroy) destroy(id);
    });
}

void PreviewPool::clear() {
    wanted.clear();
    recency.clear();
    const QStringList ids = previews.values();
    previews.clear();
    if (!engine.isRunning || !engine.isRunning()) return;
    for (const QString& id : ids) startDestroy(id);
    worker.waitForDone();
    emit changed();
}
