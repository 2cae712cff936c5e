// Test entry point: quiet console, then GoogleTest; what GoogleTest leaves of
// the command line is kept for tests that read settings of their own, and
// anything else left there stops the program before a test runs.
#include <gmock/gmock.h>

#include "standin/keel/testcontrol.h"
#include "tests/support/testarguments.h"

int main(int argc, char** argv)
{
    keeltest::SetLogEcho(false);
    testing::InitGoogleMock(&argc, argv);
    // The status of a command line the program cannot run, apart from the
    // 1 of a failed test.
    constexpr int kBadArguments = 2;
    if (!SetTestProgramArguments(argc, argv))
        return kBadArguments;
    return RUN_ALL_TESTS();
}
