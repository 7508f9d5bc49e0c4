// The bridge's catalogues and catalogue previews: the engine's catalogue records as CatalogItems,
// and the preview entries the preview pools call from their worker.
#include "bridge/BridgeConversions.h"
#include "bridge/EngineBridge.h"
#include "engine/api/halcyra_engine.h"

using bridge::takeList;
using bridge::takeString;
using bridge::utf8;

namespace {
// Copies only name, type and favorite from the record. Category and the two flags come from the
// caller, because they depend on which engine list the record was read from.
CatalogItem toItem(const HLCCatalogEntry& entry, const QString& category, bool isSource, bool isInput) {
    CatalogItem item;
    item.name = QString::fromUtf8(entry.name);
    item.category = category;
    item.type = entry.type;
    item.isSource = isSource;
    item.isInput = isInput;
    item.favorite = entry.favorite != 0;
    return item;
}
}  // namespace

const QStringList& EngineBridge::effectCategoryLabels() {
    // Engine category numbers 1 to 6, in that order.
    static const QStringList labels{"Basic", "Mix", "Transform", "Filter", "Mask", "Glitch"};
    return labels;
}

QList<CatalogItem> EngineBridge::sourceCatalog() const {
    if (!isRunning()) return {};
    // The record's detail text serves as the category here, while shaderCatalog uses its own label
    // for each category.
    return takeList(hlc_get_source_shader_types, hlc_free_shader_types, [](const HLCCatalogEntry& entry) {
        return toItem(entry, QString::fromUtf8(entry.detail), true, false);
    });
}

QList<CatalogItem> EngineBridge::shaderCatalog() const {
    QList<CatalogItem> items;
    if (!isRunning()) return items;
    // Every category in one handed-over call: a popup opened on a busy engine waits for it once.
    hlc_run_as_one_call(
        [](void* context) {
            // The captureless lambda reaches the result list only through context. That list is a
            // local of shaderCatalog, so the lambda has to finish before hlc_run_as_one_call
            // returns.
            QList<CatalogItem>& items = *static_cast<QList<CatalogItem>*>(context);
            for (int category = 1; category <= effectCategoryLabels().size(); ++category) {
                // Categories count from 1 and the label list from 0: category 4 reads index 3,
                // "Filter".
                const QString label = effectCategoryLabels().at(category - 1);
                items += takeList(
                    [category](int* count) { return hlc_get_shader_types(category, count); }, hlc_free_shader_types,
                    [&label](const HLCCatalogEntry& entry) { return toItem(entry, label, false, false); });
            }
        },
        &items);
    return items;
}

// Inputs carry both flags and an empty category, so a test of isSource alone matches them too;
// isInput tells them from the sources of sourceCatalog.
QList<CatalogItem> EngineBridge::inputCatalog() const {
    if (!isRunning()) return {};
    return takeList(hlc_get_input_types, hlc_free_input_types,
                    [](const HLCCatalogEntry& entry) { return toItem(entry, QString(), true, true); });
}

QString EngineBridge::createPreview(int shaderType, bool asSource) {
    if (!isRunning()) return {};
    return takeString(hlc_create_preview(shaderType, asSource));
}

void EngineBridge::destroyPreview(const QString& previewId) {
    // The named array keeps the bytes alive while the engine reads the pointer.
    const QByteArray id = utf8(previewId);
    hlc_destroy_preview(id.constData());
}

void EngineBridge::destroyAllPreviews() { hlc_destroy_all_previews(); }

void EngineBridge::setPreferredPreviewSource(const QString& sourceId) {
    const QByteArray id = utf8(sourceId);
    // An empty id goes to the engine as null, not as an empty string.
    hlc_set_preferred_preview_source(sourceId.isEmpty() ? nullptr : id.constData());
}
