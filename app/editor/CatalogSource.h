#pragma once
// Where the catalogue popup gets its effects and generator scenes. The bridge has no catalogue
// entries yet, so the default source lists nothing; the main window or a test installs a real one.
#include <QList>

#include <functional>

#include "bridge/BridgeRecords.h"

// Called with true for the effects, false for the generator scenes.
using CatalogSource = std::function<QList<CatalogItem>(bool effects)>;
