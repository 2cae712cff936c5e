// Settings that tests take on the command line besides GoogleTest's own (a
// seed, a count of steps), so that a run can be made longer or replayed by
// hand. A test program knows every option its tests read before it runs one:
// an argument that is none of them, or whose value is not a whole number in
// the option's range, stops the program with a line naming it, rather than
// leaving the test to run its default and pass.
#pragma once

#include <string>
#include <vector>

// An option "--name=N" that a test of the program reads. Defined at
// namespace scope in the test's file, so that it is declared before main.
class TestProgramOption
{
public:
    TestProgramOption(const char* name, long lowest, long highest);

    // Whether the command line gives the option.
    bool IsGiven() const;
    // Its value, or the default when the command line does not give it.
    long ValueOr(long defaultValue) const;

private:
    size_t m_Index;  // among the options declared
};

// One line for each argument that is not an option a test of the program
// reads with a whole number in its range; none when every one is. GoogleTest
// has taken its own flags out: of those only its help request is left, and
// a flag of its name it does not know.
std::vector<std::string> TestProgramArgumentProblems(const std::vector<std::string>& arguments);

// Called by the test programs' main once GoogleTest has taken its own flags:
// keeps the options' values, or prints the problems on standard error and
// answers false. After GoogleTest's help it lists the program's options.
bool SetTestProgramArguments(int argc, char** argv);
