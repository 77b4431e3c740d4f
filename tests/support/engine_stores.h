#pragma once
// The stores of one window below the interface, fresh for every test: the
// document store (components synchronised), the UI state and the asset store.

#include "media/asset_store.h"
#include "support/editor_stores.h"

namespace tovasco::testing {

class EngineStoresTest : public EditorStoresTest {
protected:
    engine::AssetStore assets;
};

}  // namespace tovasco::testing
