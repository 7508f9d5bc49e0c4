#pragma once
// Decides which catalogue previews exist in the engine for one tile grid: the grid names the keys on
// screen or near it, the pool creates the missing previews one at a time on its worker thread, keeps
// the eight most recently wanted previews beyond those, destroys the rest on the worker, and emits
// changed when a new preview is ready. It also holds still snapshots by key for the grid.
//
// Threads: every member on the GUI thread. Worker jobs touch no member: they create and destroy
// previews through the engine bridge and post their result back to the GUI thread through a guarded pointer.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

class PreviewPool : public QObject {
    Q_OBJECT

public:
    struct Key {
        bool previewable = false;
        int shaderType = 0;
        bool asSource = false;
    };
    static constexpr int kKeptBeyondWanted = 8;

    explicit PreviewPool(QObject* parent = nullptr);
    // clear(), then waits for the worker without a deadline.
    ~PreviewPool() override;

    // "shader:N" and "source:N" are previewable (text that is no number gives 0); nothing else is.
    static Key parseKey(const QString& key);
    void setVisibleKeys(const QStringList& keys);
    QString previewIdFor(const QString& key) const { return previews.value(key); }
    // Forgets and destroys every preview; waits for the worker while the engine runs.
    void clear();

    const QStringList& wantedKeys() const { return wanted; }
    const QStringList& recencyKeys() const { return recency; }
    bool isCreating() const { return !creatingKey.isEmpty(); }

    // Stills by key: written, read and cleared by the tile grid.
    QHash<QString, QImage> snapshots;

signals:
    void changed();

private:
    void startNext();
    void previewCreated(const QString& key, const QString& id);
    void startDestroy(const QString& id);

    QThreadPool worker;
    QHash<QString, QString> previews;  // key -> preview id
    QStringList wanted;
    QStringList recency;  // keys with a preview, most recently wanted first
    QString creatingKey;
};
