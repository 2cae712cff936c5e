// Test entry point: quiet console, then GoogleTest.
#include <gmock/gmock.h>

#include "standin/keel/testcontrol.h"

int main(int argc, char** argv)
{
    keeltest::SetLogEcho(false);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
