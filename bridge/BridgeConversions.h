#pragma once
// How the bridge converts the flat interface's strings and lists (bridge sources only).
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdlib>
#include <functional>

namespace bridge {

// Runs `emitSignal` on the GUI thread on a later turn of its event loop; dropped once the bridge
// or the application is gone. Any thread.
void postToGui(std::function<void()> emitSignal);

inline QByteArray utf8(const QString& text) { return text.toUtf8(); }

// A C string from the engine as a QString ("" for null), released at once.
inline QString takeString(char* text) {
    QString converted = QString::fromUtf8(text);
    std::free(text);
    return converted;
}

// Calls `get(&count)`, converts `count` records in order with `convert` and releases the array
// with `release(array, count)`, also when it is null.
template <class Get, class Release, class Convert>
auto takeList(Get get, Release release, Convert convert) {
    int count = 0;
    auto* records = get(&count);
    using Item = decltype(convert(*records));
    QList<Item> list;
    for (int i = 0; records && i < count; ++i) list.append(convert(records[i]));
    release(records, count);
    return list;
}

}  // namespace bridge
