#pragma once
// Copies of the engine state that panels poll on timers and on selection, taken on the engine
// thread at the end of a frame step, so that a poll on the GUI thread never waits for a frame.
//
// Threads: `value` and `patch` run on the GUI thread, `markStale` on the thread that wrote (after its
// write returned); `refresh` on the engine thread (from the step-ended callback). Entries are guarded
// by `mutex`; the reads themselves run outside it. A write that waits for the engine thread runs
// only after the round that ended the previous step, so no round puts back a copy from before it; a
// queued write patches the copy and holds it until the engine has run the write (see patch).
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <any>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class PublishedReads {
public:
    using Read = std::function<std::any()>;

    PublishedReads() { clock.start(); }

    // The last copy published under `key`. The first read of a key runs `read` on the caller's
    // thread (the plain, waiting getter) and registers it; steps re-run it from then on while it
    // is read at least every `kForgetMs`, or while it is pinned.
    template <class T>
    T value(const QString& key, const std::function<T()>& read) {
        if (std::optional<std::any> held = take(key)) return std::any_cast<T>(*held);
        T fresh = read();
        put(key, [read] { return std::any(read()); }, std::any(fresh), false);
        return fresh;
    }

    // Keeps `key` published from the next step on without anyone reading it yet.
    void pin(const QString& key, Read read);
    // Lets every pinned key whose name starts with `prefix` and is not in `keep` expire.
    void unpinExcept(const QString& prefix, const QSet<QString>& keep);

    // Drops the copies held under `keys` (still read, and pinned, as before): the next read of each
    // waits for the engine's value, so nothing shows the state from before a write this side made.
    void markStale(const QStringList& keys);

    // Changes the published copy of `key` in place, or of every key holding a T for an empty key:
    // a write this side made shows at once rather than after the next round. A write queued for
    // the engine passes its number (hlc_queued_call_count): rounds keep the patched copy until the
    // engine has run that call, so a knob never jumps back to the value from before it.
    template <class T>
    void patch(const QString& key, const std::function<void(T&)>& change, quint64 queuedCall = 0) {
        QMutexLocker lock(&mutex);
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if ((key.isEmpty() || it.key() == key) && it->value.has_value())
                if (T* held = std::any_cast<T>(&it->value)) {
                    change(*held);
                    it->heldUntilCall = std::max(it->heldUntilCall, queuedCall);
                }
    }

    // Engine thread: re-runs every read when `kRefreshMs` have passed since the last round; drops
    // keys nobody read for `kForgetMs` and nobody pinned. `settledCall`: the queued calls the engine
    // has run (hlc_settled_call_count); a copy patched for a later one is kept.
    void refresh(quint64 settledCall = 0);
    // Engine thread, right after an edit there: re-runs the reads of `keys` (those registered) and of
    // the keys they pinned meanwhile, so the next read of each finds the state the edit left.
    void renew(const QStringList& keys, quint64 settledCall);
    // Forgets everything (the engine stopped: the next reads wait again).
    void clear();

    static constexpr qint64 kRefreshMs = 40;
    static constexpr qint64 kForgetMs = 5000;

private:
    struct Entry {
        Read read;
        std::any value;
        qint64 lastReadMs = 0;
        bool pinned = false;
        quint64 heldUntilCall = 0;  // the patch of a queued write that the engine has not run yet
    };
    std::optional<std::any> take(const QString& key);
    void put(const QString& key, Read read, std::any value, bool pinned);
    void runAndStore(const std::vector<std::pair<QString, Read>>& due, quint64 settledCall);
    // Gives every pinned key without a copy its first one.
    void fillPinned(quint64 settledCall);

    QElapsedTimer clock;  // read-only after construction
    QMutex mutex;
    QHash<QString, Entry> entries;  // guarded by mutex
    qint64 lastRoundMs = -kRefreshMs;  // engine thread only
};
