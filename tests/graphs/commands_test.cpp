/*
 * Checks the graphs command table against the menu that buildMenus fills in.
 */
#include "graphs/commands.h"

#include <gtest/gtest.h>

#include "core/menus.h"
#include "tests/support/harness.h"

namespace {

// A key present on one side only fails the comparison.
TEST(GraficosMenu, EveryCommandItemHasOneRowAndEveryRowAnItem) {
    core::Menus menus;
    core::buildMenus(menus);
    EXPECT_EQ(kvtest::tableKeys(graphs::kGraficosCommands),
              kvtest::commandItemKeys(menus.boxes().graficos));
}

}  // namespace
