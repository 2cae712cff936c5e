// Test entry point: quiet console, then GoogleTest; what GoogleTest leaves of
// the command line is kept for tests that read settings of their own.
#include <gmock/gmock.h>

#include "standin/keel/testcontrol.h"
#include "tests/support/testarguments.h"

int main(int argc, char** argv)
{
    keeltest::SetLogEcho(false);
    testing::InitGoogleMock(&argc, argv);
    SetTestProgramArguments(argc, argv);
    return RUN_ALL_TESTS();
}
