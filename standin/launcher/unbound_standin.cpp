// A launcher whose entry refers to a function no library defines. Bound
// lazily it would load and run; bound at load it cannot load.
extern "C" int LauncherStandinNeverDefined();

extern "C" __attribute__((visibility("default"))) int LauncherMain(int argc, char*[], char*[])
{
    if (argc < 0)
        return LauncherStandinNeverDefined();
    return 0;
}
