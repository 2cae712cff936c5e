#include "tests/support/testarguments.h"

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string>& Arguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}

}  // namespace

void SetTestProgramArguments(int argc, char** argv)
{
    Arguments().assign(argv + (argc > 0 ? 1 : 0), argv + argc);
}

long TestProgramOption(const char* name, long defaultValue)
{
    const std::string prefix = std::string("--") + name + "=";
    for (const std::string& argument : Arguments())
    {
        if (argument.compare(0, prefix.size(), prefix) != 0)
            continue;
        const char* digits = argument.c_str() + prefix.size();
        char* end = nullptr;
        const long value = strtol(digits, &end, 10);
        if (end != digits && *end == '\0')
            return value;
    }
    return defaultValue;
}
