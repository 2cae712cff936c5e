// A library the launcher stand-in links by bare name, so that the loader has
// to find it through the run path of the program that loads the launcher.
#pragma once

extern "C" const char* LauncherPartLocation();
