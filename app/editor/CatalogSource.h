#pragma once
// Where the catalogue popup and the browser panel get their effects and generator scenes: one
// source, the engine bridge's catalogues, unless a test installs its own.
#include <QList>
#include <QStringList>

#include <functional>

#include "bridge/BridgeRecords.h"
#include "bridge/EngineBridge.h"

// Called with true for the effects, false for the generator scenes.
using CatalogSource = std::function<QList<CatalogItem>(bool effects)>;

// The engine's catalogues through the bridge (empty lists while the engine is stopped).
inline CatalogSource bridgeCatalogSource() {
    return [](bool effects) {
        return effects ? EngineBridge::instance().shaderCatalog() : EngineBridge::instance().sourceCatalog();
    };
}

// The effect categories in the order the browsers show them.
inline const QStringList& effectCategoryOrder() {
    static const QStringList order{"Basic", "Filter", "Glitch", "Transform", "Mix", "Mask"};
    return order;
}
