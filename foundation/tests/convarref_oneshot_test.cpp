// Without a host registry only the first failed lookup warns. The one-shot
// flags are process-wide, so this program holds nothing else.
#include <gtest/gtest.h>

#include "foundation/convarref.h"
#include "standin/game/headlessgame.h"
#include "tests/support/runtimefixture.h"

namespace {

using ConVarRefOneShotTest = RuntimeTest;

TEST_F(ConVarRefOneShotTest, OnlyTheFirstFailedBindWarnsWithoutAHost)
{
    ASSERT_EQ(g_pHostConsoleVars, nullptr);

    // A first bind with ignoreMissing uses the flag up silently.
    ConVarRef quiet("early_var", true);
    EXPECT_FALSE(quiet.IsBound());
    ConVarRef later("later_var");
    EXPECT_EQ(LogCountContaining("doesn't point to an existing ConVar"), 0u);

    // The split-screen form has its own flag.
    SplitScreenConVarRef first("split_var");
    SplitScreenConVarRef second("split_var");
    EXPECT_FALSE(first.IsValid());
    EXPECT_EQ(LogCountContaining("ConVarRef split_var doesn't point to an existing ConVar"), 1u);

    // With a host, every failed bind warns again.
    standin::HeadlessGame game;
    game.Bind();
    ConVarRef bound("bound_missing");
    ConVarRef boundAgain("bound_missing");
    EXPECT_EQ(LogCountContaining("ConVarRef bound_missing doesn't point to an existing ConVar"), 2u);
}

}  // namespace
