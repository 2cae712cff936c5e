// The arguments a test program was started with that GoogleTest left alone,
// for tests that take settings of their own on the command line (a seed, a
// count of steps), so that a run can be made longer or replayed by hand.
#pragma once

// Called by the test programs' main once GoogleTest has taken its own flags.
void SetTestProgramArguments(int argc, char** argv);

// The value of "--name=value" given on the command line, or the default when
// it is missing or not a whole number.
long TestProgramOption(const char* name, long defaultValue);
