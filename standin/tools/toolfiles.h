// What the stand-in map compiler shares with the tests that drive it: the
// names of the files it keeps beside itself, its exit codes of its own, and
// the variable it can be told to require.
//
// Control file (optional; every line "<tool> <knob> [values]", blank lines
// and lines starting with '#' skipped; a tool is the program's name without
// "_linux" or ".exe"):
//   exit <code>                 the exit code (0 when not given)
//   stdout <bytes> <text>       prints text on standard output, repeated and
//   stderr <bytes> <text>       cut to exactly bytes bytes; the text is the
//                               rest of the line, with \n, \t and \\ escapes
//   sleep <milliseconds>        runs on that long
//   wait-for <path>             waits until the file exists (a path relative
//                               to the control file's folder), 60 s at most
//   write <path>                writes the file (relative to the working
//                               directory; "{base}" stands for the map base)
//   write none                  writes nothing
//   require-env                 fails unless the launcher variable is "1"
// The steps (stdout, stderr, sleep, wait-for, write) run in the order of the
// file, after the variable check. Without a write line the tool writes the
// map base + ".bsp" last, where the map base is its last argument without
// its extension when that is ".kmx" or ".bsp". A tool given the ".kmx"
// source makes its files anew; one given the ".bsp" adds to them. Each write
// is the line "<tool>\n".
//
// Run log: every run first appends a block of lines
//   run <tool>
//   cwd <working directory>
//   env <value of the launcher variable>    or "env-unset"
//   arg <argument>                          one per argument, in order
//   end
#pragma once

namespace standin_tools {

constexpr const char* kControlFileName = "standin_tools.txt";
constexpr const char* kRunLogFileName = "standin_tools.log";
constexpr const char* kLauncherVariable = "QUINDLE2_NO_LAUNCHERMGR_REQUIRED_IN_MATERIAL_SYSTEM";

// A control file line the tool cannot read; it names the line on standard error.
constexpr int kBadControlFileExit = 99;
// require-env and the variable is not "1".
constexpr int kMissingLauncherVariableExit = 98;
// wait-for gave up.
constexpr int kWaitTimedOutExit = 97;
// A file it was to write could not be written.
constexpr int kWriteFailedExit = 96;

}  // namespace standin_tools
