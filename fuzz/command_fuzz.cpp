// Console command lines. Whatever splits must stay within the record's
// limits, and a line that is refused leaves an empty record.
#include <string.h>

#include <string>

#include "foundation/command.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size, fuzz::kMaxLineBytes))
        return 0;
    const std::string line(reinterpret_cast<const char*>(data), size);
    CCommand command;
    const bool split = command.Tokenize(line.c_str());
    FUZZ_CHECK(command.ArgC() >= 0 && command.ArgC() <= CCommand::COMMAND_MAX_ARGC);
    if (!split)
        FUZZ_CHECK(command.ArgC() == 0);
    for (int i = 0; i < command.ArgC(); ++i)
        FUZZ_CHECK(strlen(command.Arg(i)) < size_t(CCommand::COMMAND_MAX_LENGTH));
    FUZZ_CHECK(strlen(command.ArgS()) < size_t(CCommand::COMMAND_MAX_LENGTH));
    FUZZ_CHECK(strlen(command.GetCommandString()) < size_t(CCommand::COMMAND_MAX_LENGTH));
    command.IntArgumentAfter("-x", 0);
    return 0;
}
