// The headless game host's scripts. A script is read whole or refused with
// one message naming a line that exists; every command read comes from a
// line of the script and reads back alone as the same command.
#include <algorithm>
#include <string>

#include "fuzz/fuzzsupport.h"
#include "standin/game/gamehost/hostscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size, 64 * 1024))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int lines = int(std::count(text.begin(), text.end(), '\n')) + 1;
    const gamehost::HostScript script = gamehost::ParseHostScript(text, "fuzz.txt");
    if (!script.ok)
    {
        FUZZ_CHECK(script.commands.empty());
        FUZZ_CHECK(script.error.line >= 1 && script.error.line <= lines);
        FUZZ_CHECK(!script.error.expected.empty());
        FUZZ_CHECK(script.error.Message().compare(0, 9, "fuzz.txt:") == 0);
        return 0;
    }
    int lastLine = 0;
    for (const gamehost::ScriptCommand& command : script.commands)
    {
        FUZZ_CHECK(command.line > lastLine && command.line <= lines);
        lastLine = command.line;
        FUZZ_CHECK(!command.source.empty());
        const gamehost::HostScript alone = gamehost::ParseHostScript(command.source, "again.txt");
        FUZZ_CHECK(alone.ok && alone.commands.size() == 1);
        FUZZ_CHECK(alone.commands[0].kind == command.kind);
        FUZZ_CHECK(alone.commands[0].text == command.text && alone.commands[0].count == command.count);
    }
    return 0;
}
