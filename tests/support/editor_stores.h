#pragma once
// A document store (with component synchronisation) and a UI state of its
// own for every test, so that no test sees what another left behind.

#include "document/components.h"
#include "document/history.h"
#include "document/ui_state.h"

#include <gtest/gtest.h>

namespace tovasco::testing {

class EditorStoresTest : public ::testing::Test {
protected:
    EditorStoresTest() { store.setSynchronizer(model::syncComponents); }

    model::ProjectStore store;
    model::EditorUiStore ui;
};

}  // namespace tovasco::testing
