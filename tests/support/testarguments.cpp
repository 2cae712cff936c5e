#include "tests/support/testarguments.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

namespace {

struct DeclaredOption
{
    std::string name;
    long lowest = 0, highest = 0;
    bool given = false;
    long value = 0;
};

// Filled before main by the tests' declarations.
std::vector<DeclaredOption>& DeclaredOptions()
{
    static std::vector<DeclaredOption> options;
    return options;
}

const char kOptionStart[] = "--";
const char kHelpFlag[] = "--help";

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// GoogleTest leaves a flag of its own name it does not know, as it leaves
// its help request, and shows its help for it.
bool IsGoogleTestFlag(const std::string& argument)
{
    for (const char* lead : {"--", "-", "/"})
        for (const char* name : {"gtest_", "gtest-"})
            if (StartsWith(argument, std::string(lead) + name))
                return true;
    return false;
}

// "--seed=N (0 to 9), --steps=N (1 to 99)", or that there are none.
std::string OptionsRead()
{
    std::string list;
    for (const DeclaredOption& option : DeclaredOptions())
        if (list.find(kOptionStart + option.name + "=") == std::string::npos)
            list += (list.empty() ? "" : ", ") + std::string(kOptionStart) + option.name + "=N (" +
                    std::to_string(option.lowest) + " to " + std::to_string(option.highest) + ")";
    return list.empty() ? "this program's tests read no options" : "this program's tests read " + list;
}

// The whole number the text spells, within the range; false otherwise.
bool ReadWholeNumber(const std::string& text, long lowest, long highest, long* value)
{
    // Digits, after a minus at most: no blanks or plus before them.
    const size_t firstDigit = text.compare(0, 1, "-") == 0 ? 1 : 0;
    if (text.size() <= firstDigit || !isdigit((unsigned char)text[firstDigit]))
        return false;
    char* end = nullptr;
    errno = 0;
    *value = strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && *value >= lowest && *value <= highest;
}

// The text after "--name=" when the argument gives the option of that name.
bool OptionValueText(const std::string& argument, const std::string& name, std::string* text)
{
    const std::string start = kOptionStart + name + "=";
    if (!StartsWith(argument, start))
        return false;
    *text = argument.substr(start.size());
    return true;
}

// Why the argument is not an option the tests read; empty when it is one.
std::string ArgumentProblem(const std::string& argument)
{
    for (const DeclaredOption& option : DeclaredOptions())
    {
        if (argument == kOptionStart + option.name)
            return "the test option " + argument + " takes a value: " + argument + "=N";
        std::string text;
        long value = 0;
        if (!OptionValueText(argument, option.name, &text))
            continue;
        if (!ReadWholeNumber(text, option.lowest, option.highest, &value))
            return "the test option " + argument + " takes a whole number from " + std::to_string(option.lowest) +
                   " to " + std::to_string(option.highest);
        return std::string();
    }
    if (IsGoogleTestFlag(argument))
        return "GoogleTest has no flag " + argument + " (its flags are listed above)";
    return "unknown test option " + argument + ": " + OptionsRead();
}

}  // namespace

TestProgramOption::TestProgramOption(const char* name, long lowest, long highest)
    : m_Index(DeclaredOptions().size())
{
    DeclaredOptions().push_back({name, lowest, highest});
}

bool TestProgramOption::IsGiven() const { return DeclaredOptions()[m_Index].given; }

long TestProgramOption::ValueOr(long defaultValue) const
{
    const DeclaredOption& option = DeclaredOptions()[m_Index];
    return option.given ? option.value : defaultValue;
}

std::vector<std::string> TestProgramArgumentProblems(const std::vector<std::string>& arguments)
{
    std::vector<std::string> problems;
    for (const std::string& argument : arguments)
    {
        if (argument == kHelpFlag)
            continue;
        const std::string problem = ArgumentProblem(argument);
        if (!problem.empty())
            problems.push_back(problem);
    }
    return problems;
}

bool SetTestProgramArguments(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const std::vector<std::string> problems = TestProgramArgumentProblems(arguments);
    for (const std::string& problem : problems)
        fprintf(stderr, "%s\n", problem.c_str());
    if (!problems.empty())
        return false;
    for (DeclaredOption& option : DeclaredOptions())
    {
        option.given = false;
        std::string text;
        for (const std::string& argument : arguments)
            if (OptionValueText(argument, option.name, &text))
                option.given = ReadWholeNumber(text, option.lowest, option.highest, &option.value);
    }
    // GoogleTest printed its help and runs no test.
    if (std::find(arguments.begin(), arguments.end(), kHelpFlag) != arguments.end())
        printf("\n%s.\n", OptionsRead().c_str());
    return true;
}
