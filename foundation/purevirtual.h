// The handler every pure virtual slot of the library calls.
#pragma once

// Stops in an attached debugger, writes a minidump and ends the process with
// status 1. Never returns.
[[noreturn]] void PureVirtualCallHandler();
