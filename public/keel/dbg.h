// Logging to the host console.
#pragma once

#include "keel/keelapi.h"

#define KEEL_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

extern "C" {
KEEL_API void Msg(const char* format, ...) KEEL_PRINTF(1, 2);
KEEL_API void Warning(const char* format, ...) KEEL_PRINTF(1, 2);
KEEL_API void DevMsg(const char* format, ...) KEEL_PRINTF(1, 2);
KEEL_API void DevWarning(const char* format, ...) KEEL_PRINTF(1, 2);
KEEL_API void ConMsg(const char* format, ...) KEEL_PRINTF(1, 2);
// Writes the message and ends the process.
KEEL_API void Error(const char* format, ...) KEEL_PRINTF(1, 2) __attribute__((noreturn));

// Failed assertions: the line is logged, the runtime may show its assert
// dialog (which answers whether to break into the debugger), and a fatal one
// ends the process.
KEEL_API void LoggingSystem_LogAssert(const char* format, ...) KEEL_PRINTF(1, 2);
KEEL_API bool ShouldUseNewAssertDialog();
KEEL_API bool DoNewAssertDialog(const char* file, int line, const char* expression);
KEEL_API void _ExitOnFatalAssert(const char* file, int line) __attribute__((noreturn));
}
