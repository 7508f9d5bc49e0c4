/*
 * Publishes engine state as copies, so the thread that polls it need not wait for a frame. A key
 * enters through put, on its first read or by pin. From then on refresh collects the registered
 * reads under the mutex, and runAndStore runs them unlocked and files the results. markStale
 * empties a copy but keeps its read, so the entry lives until refresh expires it or clear removes
 * it.
 */
#include "bridge/PublishedReads.h"

#include <QSet>
#include <utility>
#include <vector>

std::optional<std::any> PublishedReads::take(const QString& key) {
    QMutexLocker lock(&mutex);
    auto it = entries.find(key);
    // An entry emptied by markStale, or pinned and not yet filled, counts as a miss, so value()
    // runs the getter itself.
    if (it == entries.end() || !it->value.has_value()) return std::nullopt;
    it->lastReadMs = clock.elapsed();
    return it->value;
}

void PublishedReads::put(const QString& key, Read read, std::any value, bool pinned) {
    QMutexLocker lock(&mutex);
    Entry& entry = entries[key];
    // The first read registered for a key stays for the entry's life, so a key must always stand
    // for the same getter.
    if (!entry.read) entry.read = std::move(read);
    if (value.has_value()) entry.value = std::move(value);
    entry.lastReadMs = clock.elapsed();
    entry.pinned = entry.pinned || pinned;
}

void PublishedReads::pin(const QString& key, Read read) { put(key, std::move(read), {}, true); }

void PublishedReads::unpinExcept(const QString& prefix, const QSet<QString>& keep) {
    QMutexLocker lock(&mutex);
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->pinned && it.key().startsWith(prefix) && !keep.contains(it.key())) it->pinned = false;
}

void PublishedReads::markStale(const QStringList& keys) {
    QMutexLocker lock(&mutex);
    for (const QString& key : keys)
        if (auto it = entries.find(key); it != entries.end()) it->value.reset();
}

void PublishedReads::refresh(quint64 settledCall) {
    const qint64 now = clock.elapsed();
    // lastRoundMs starts at -40, so a first call at 0 ms gives 40 < 40, which is false, and the
    // round runs.
    if (now - lastRoundMs < kRefreshMs) return;
    lastRoundMs = now;
    std::vector<std::pair<QString, Read>> due;
    {
        // The lock ends with this block because a read may call pin, which takes the same
        // non-recursive mutex and would deadlock.
        QMutexLocker lock(&mutex);
        for (auto it = entries.begin(); it != entries.end();) {
            if (!it->pinned && now - it->lastReadMs > kForgetMs) {
                it = entries.erase(it);
                continue;
            }
            due.emplace_back(it.key(), it->read);
            ++it;
        }
    }
    runAndStore(due, settledCall);
    // Keys the reads just pinned (a new node's states) get their first copy in this round already.
    fillPinned(settledCall);
}

void PublishedReads::renew(const QStringList& keys, quint64 settledCall) {
    std::vector<std::pair<QString, Read>> due;
    {
        QMutexLocker lock(&mutex);
        for (const QString& key : keys)
            if (auto it = entries.find(key); it != entries.end() && it->read) due.emplace_back(key, it->read);
    }
    runAndStore(due, settledCall);
    fillPinned(settledCall);
}

void PublishedReads::fillPinned(quint64 settledCall) {
    std::vector<std::pair<QString, Read>> due;
    {
        QMutexLocker lock(&mutex);
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->pinned && !it->value.has_value()) due.emplace_back(it.key(), it->read);
    }
    runAndStore(due, settledCall);
}

void PublishedReads::runAndStore(const std::vector<std::pair<QString, Read>>& due, quint64 settledCall) {
    // The reads run unlocked: a GUI poll meanwhile gets the previous copy instead of waiting.
    std::vector<std::pair<QString, std::any>> fresh;
    fresh.reserve(due.size());
    for (auto& [key, read] : due) fresh.emplace_back(key, read());
    QMutexLocker lock(&mutex);
    for (auto& [key, value] : fresh) {
        auto it = entries.find(key);
        // A copy held until call 7 rejects a result taken at settled call 6 and accepts one taken
        // at 7. A key cleared meanwhile is not created again.
        if (it != entries.end() && it->heldUntilCall <= settledCall) it->value = std::move(value);
    }
}

void PublishedReads::clear() {
    QMutexLocker lock(&mutex);
    entries.clear();
}
