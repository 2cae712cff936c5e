// A test program refuses, before any test runs, an argument that is no option
// its tests read or whose value is not a whole number in the option's range,
// naming it in a line; the options given reach the tests, and GoogleTest's
// own flags pass as before.
#include "tests/support/testarguments.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/utltext.h"
#include "host/processes.h"
#include "standin/game/process_standin.h"

namespace {

// This program's own options, as a test with settings declares them.
const TestProgramOption g_StepsOption("steps", 1, 1000);
const TestProgramOption g_SeedOption("seed", 0, 99);

// The expected wording repeats the names and ranges declared above, in that order, so a change to
// either declaration must be made here too.
const char kOptionsRead[] = "this program's tests read --steps=N (1 to 1000), --seed=N (0 to 99)";

TEST(TestProgramArguments, NamesEachArgumentThatNoTestReadsOrThatItsTestCannotRead)
{
    const std::string wholeNumber = " takes a whole number from 1 to 1000";
    // Each row pairs a command line, without the program name, with the lines it must bring, in
    // the order of the arguments. Both ends of a range belong to it: steps takes 1000 and refuses
    // 0 and 1001, while seed takes 0, also written -0.
    const struct
    {
        std::vector<std::string> arguments;
        std::vector<std::string> problems;
    } cases[] = {
        {{}, {}},
        {{"--steps=10", "--seed=0", "--steps=1000", "--seed=-0"}, {}},
        {{"--help"}, {}},
        {{"--steps=10x"}, {"the test option --steps=10x" + wholeNumber}},
        {{"--steps=100x"}, {"the test option --steps=100x" + wholeNumber}},
        {{"--steps="}, {"the test option --steps=" + wholeNumber}},
        {{"--steps= 5"}, {"the test option --steps= 5" + wholeNumber}},
        {{"--steps=+5"}, {"the test option --steps=+5" + wholeNumber}},
        {{"--steps=0"}, {"the test option --steps=0" + wholeNumber}},
        {{"--steps=1001"}, {"the test option --steps=1001" + wholeNumber}},
        {{"--steps=99999999999999999999"}, {"the test option --steps=99999999999999999999" + wholeNumber}},
        {{"--steps"}, {"the test option --steps takes a value: --steps=N"}},
        {{"--step=100"}, {"unknown test option --step=100: " + std::string(kOptionsRead)}},
        {{"-steps=100"}, {"unknown test option -steps=100: " + std::string(kOptionsRead)}},
        {{"100"}, {"unknown test option 100: " + std::string(kOptionsRead)}},
        {{"--gtest_filtr=Some.Test"}, {"GoogleTest has no flag --gtest_filtr=Some.Test (its flags are listed above)"}},
        {{"--steps=5", "--stesp=5", "--seed=x"},
         {"unknown test option --stesp=5: " + std::string(kOptionsRead),
          "the test option --seed=x takes a whole number from 0 to 99"}},
    };
    for (const auto& c : cases)
    {
        // Joined only to name the row in a failure message.
        std::string given;
        for (const std::string& argument : c.arguments)
            given += " " + argument;
        EXPECT_EQ(TestProgramArgumentProblems(c.arguments), c.problems) << given;
    }
}

TEST(TestProgramArguments, KeepsTheValuesGivenAndLeavesTheRestToTheirDefaults)
{
    // Arrays, because argv holds pointers to writable characters, which a string literal cannot
    // give; the closing nullptr is not counted in argc.
    char program[] = "program", steps[] = "--steps=7", seed[] = "--seed=x";
    char* good[] = {program, steps, nullptr};
    ASSERT_TRUE(SetTestProgramArguments(2, good));
    EXPECT_TRUE(g_StepsOption.IsGiven());
    EXPECT_EQ(g_StepsOption.ValueOr(3), 7);
    EXPECT_FALSE(g_SeedOption.IsGiven());
    EXPECT_EQ(g_SeedOption.ValueOr(5), 5);

    char* bad[] = {program, seed, nullptr};
    EXPECT_FALSE(SetTestProgramArguments(2, bad));

    // A command line without options takes back the 7 kept above, so ValueOr answers its default
    // again. The values are shared by the whole program, so the test also ends with neither option
    // given.
    char* none[] = {program, nullptr};
    ASSERT_TRUE(SetTestProgramArguments(1, none));
    EXPECT_FALSE(g_StepsOption.IsGiven());
    EXPECT_EQ(g_StepsOption.ValueOr(3), 3);
}

struct ProgramRun
{
    // Stays -1 when the program cannot be started, which matches no expected status.
    int exitCode = -1;
    std::string output;  // standard output, then standard error
};

// This test program, run again with the arguments, through the headless
// game's process utilities, which use the emulator where the build does.
ProgramRun RunThisProgram(const std::string& arguments)
{
    standin::Processes processes;
    const std::string commandLine = std::string(CW_TEST_PROGRAM_PATH) + " " + arguments;
    IHostProcess* process =
        processes.StartProcess(commandLine.c_str(), HOST_PROCESS_PIPE_OUTPUT | HOST_PROCESS_NO_INPUT, "");
    ProgramRun run;
    if (!process)
    {
        // ADD_FAILURE rather than a fatal assertion, which would need a function returning void.
        ADD_FAILURE() << "cannot start " << commandLine;
        return run;
    }
    // Kept apart while reading, so that pieces of the two streams do not mix; index 0 is standard
    // output.
    std::string streams[2];
    const auto drain = [&]() {
        CUtlText text;
        IHostPipe* pipes[2] = {process->GetStdoutPipe(), process->GetStderrPipe()};
        for (int i = 0; i < 2; ++i)
            while (pipes[i] && pipes[i]->Read(&text, 1 << 16) > 0)
                streams[i] += text.Text();
    };
    // Read while the program runs: a pipe holds a limited amount, and a program that fills it
    // waits in its write and would never complete.
    while (!process->IsComplete())
    {
        drain();
        usleep(10000);
    }
    // Takes what was written between the last reading and the program's end.
    drain();
    run.exitCode = process->GetExitCode();
    run.output = streams[0] + streams[1];
    process->Release();
    return run;
}

TEST(TestProgramArguments, AMistypedOptionStopsTheProgramBeforeItsTestsWithALine)
{
    // Each run is kept to a test that starts no program, whatever it is given.
    const std::string oneTest = "--gtest_brief=1 --gtest_filter=TestProgramArguments.NamesEach* ";
    // Status 2 is main's own for a refused command line, and the absence of PASSED shows that no
    // test ran. The accepted run must find exactly one test, so a second test whose name begins
    // with NamesEach would break its row. Help ends with 0 and lists the options without running a
    // test.
    const struct
    {
        std::string arguments;
        int exitCode;
        const char* present;
        const char* absent;
    } cases[] = {
        {oneTest + "--steps=10x", 2, "the test option --steps=10x takes a whole number from 1 to 1000\n", "PASSED"},
        {"--step=100 " + oneTest, 2, "unknown test option --step=100: ", "PASSED"},
        {oneTest + "--steps=10", 0, "[  PASSED  ] 1 test", "test option"},
        {oneTest + "--help", 0, kOptionsRead, "PASSED"},
    };
    for (const auto& c : cases)
    {
        const ProgramRun run = RunThisProgram(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << ":\n" << run.output;
        EXPECT_NE(run.output.find(c.present), std::string::npos) << c.arguments << ":\n" << run.output;
        EXPECT_EQ(run.output.find(c.absent), std::string::npos) << c.arguments << ":\n" << run.output;
    }
}

}  // namespace
