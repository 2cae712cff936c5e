// The texture converter module as far as the conversion chain sees it: its
// factory hands out the converter interface, and each run records its
// arguments, writes the side outputs "<tga>.kxt" and "<tga>.txt" beside the
// TGA it was given and answers what the test asked for.
//
// Tests steer it through the environment, which survives the module being
// loaded and unloaded for every run:
// - PIXMILL_STANDIN_RESULT: the answer of each run (default 0);
// - PIXMILL_STANDIN_LOG: a file that receives one line per run, the
//   arguments separated by tabs.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "image/pixmill.h"

#define PIXMILL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void AppendLog(int argumentCount, char** arguments)
{
    const char* logPath = getenv("PIXMILL_STANDIN_LOG");
    if (!logPath || !*logPath)
        return;
    FILE* log = fopen(logPath, "ab");
    if (!log)
        return;
    for (int i = 0; i < argumentCount; ++i)
        fprintf(log, "%s%s", i ? "\t" : "", arguments[i] ? arguments[i] : "(null)");
    fputc('\n', log);
    fclose(log);
}

// The TGA path with its extension replaced.
std::string SidePath(const std::string& tgaPath, const char* extension)
{
    const size_t dot = tgaPath.rfind('.');
    const size_t slash = tgaPath.find_last_of("/\\");
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? tgaPath.substr(0, dot) : tgaPath) + "." + extension;
}

void WriteSideFile(const std::string& path, const char* text)
{
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fputs(text, file);
        fclose(file);
    }
}

class CPixmillStandin final : public IPixmill
{
public:
    int Main(int argumentCount, char** arguments) override
    {
        AppendLog(argumentCount, arguments);
        if (argumentCount > 0 && arguments[argumentCount - 1])
        {
            const std::string tga = arguments[argumentCount - 1];
            WriteSideFile(SidePath(tga, "kxt"), "converted texture\n");
            WriteSideFile(SidePath(tga, "txt"), "conversion settings\n");
        }
        const char* result = getenv("PIXMILL_STANDIN_RESULT");
        return result ? atoi(result) : 0;
    }
};

CPixmillStandin g_Pixmill;

}  // namespace

PIXMILL_EXPORT void* CreateInterface(const char* name, int* returnCode)
{
    const bool known = name && strcmp(name, PIXMILL_INTERFACE_VERSION) == 0;
    if (returnCode)
        *returnCode = known ? 0 : 1;
    return known ? static_cast<IPixmill*>(&g_Pixmill) : nullptr;
}
