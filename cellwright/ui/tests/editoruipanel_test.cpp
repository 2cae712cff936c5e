#include "cellwright/ui/editoruipanel.h"

#include <gtest/gtest.h>

namespace {

TEST(UIMouseState, AnyButtonDown)
{
    UIMouseState state = {100, 200, {0, 0, 0}};
    EXPECT_FALSE(state.AnyButtonDown());
    for (int button = 0; button < 3; ++button)
    {
        UIMouseState held = state;
        held.buttons[button] = 1;
        EXPECT_TRUE(held.AnyButtonDown()) << button;
    }
}

}  // namespace
