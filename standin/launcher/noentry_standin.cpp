// A library that loads but has no launcher entry.
extern "C" __attribute__((visibility("default"))) int LauncherVersion()
{
    return 1;
}
