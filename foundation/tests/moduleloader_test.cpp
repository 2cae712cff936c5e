/*
 * Runs the module loader against real shared objects and the interface tables against stub
 * factories. For loader tests, the fixture makes a scratch folder, Install copies a built module
 * to the paths under test, Load asks for it by name, and LoadedFrom asks the dynamic linker which
 * copy was mapped. Most of these tests change the current directory, since relative names depend
 * on it. The factory tests need no files: they work on process-wide globals, which they have to
 * hand back empty for whatever runs next.
 */
#include "foundation/moduleloader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/hostinterfaces.h"
#include "tests/support/runtimefixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kModuleDir = CW_TESTMODULE_DIR;
const fs::path kPlainModule = kModuleDir / "testmodule.so";
// Built from the same source as the plain module, but also exports BuiltDebug.
const fs::path kDebugModule = kModuleDir / "testmodule_debug.so";

// The file a loaded module came from, resolved to an absolute path.
fs::path LoadedFrom(ModuleHandle module)
{
    // dladdr maps the address of a function to the file that contains it, so the module's own
    // factory identifies the copy that was loaded. A null module has no factory and gives an empty
    // path, which makes a comparison fail instead of crashing the test.
    CreateInterfaceFn factory = ModuleFactory(module);
    Dl_info info{};
    if (!factory || !dladdr(reinterpret_cast<void*>(factory), &info) || !info.dli_fname)
        return {};
    // The linker may report the name as it was passed to dlopen. A relative one is resolved
    // against the current directory, so this has to run before the directory changes.
    return fs::weakly_canonical(info.dli_fname);
}

// A scratch game folder for each test; the current directory, the command
// line and the debugger flag are restored afterwards, and every module the
// test loaded through Load is unloaded.
class ModuleLoaderTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        m_OldDirectory = fs::current_path();
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/cwmodulesXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // LoadedFrom returns canonical paths. The root is made canonical too, or a symbolic link
        // in the temporary path would make equal files compare as different.
        m_Root = fs::canonical(pattern);
        fs::create_directories(Game() / "bin");
    }

    void TearDown() override
    {
        // Modules go first, while their files still exist, and the old directory is restored
        // before the scratch folder that may be the current one is deleted.
        UnloadAll();
        fs::current_path(m_OldDirectory);
        fs::remove_all(m_Root);
        keeltest::SetCommandLine(nullptr);
        keeltest::SetDebuggerAttached(false);
        RuntimeTest::TearDown();
    }

    fs::path Game() const { return m_Root / "game"; }

    // Copies instead of linking: the dynamic linker recognises one file under two names as the
    // same module, which would hide which candidate was picked.
    fs::path Install(const fs::path& relative, const fs::path& module = kPlainModule)
    {
        const fs::path target = m_Root / relative;
        fs::create_directories(target.parent_path());
        fs::copy_file(module, target, fs::copy_options::overwrite_existing);
        return target;
    }

    ModuleHandle Load(const std::string& name)
    {
        // Repeated loads of one module are recorded repeatedly, because dlopen counts references
        // and each one needs its own unload. Failed loads leave nothing to undo.
        ModuleHandle module = LoadModuleLibrary(name.c_str());
        if (module)
            m_Loaded.push_back(module);
        return module;
    }

    void UnloadAll()
    {
        for (ModuleHandle module : m_Loaded)
            UnloadModuleLibrary(module);
        // TearDown calls this again after a test has done so; emptying the list prevents a second
        // unload of the same handles.
        m_Loaded.clear();
    }

    fs::path m_Root;
    fs::path m_OldDirectory;
    // Handles from direct calls to LoadModuleLibrary or LoadModuleInterface are not listed here,
    // so a test has to balance those itself.
    std::vector<ModuleHandle> m_Loaded;
};

TEST_F(ModuleLoaderTest, RelativeNamesTryTheBinFolderThenTheNameAsGiven)
{
    struct Case
    {
        const char* what;
        const char* directory;             // current directory under the root
        const char* name;                  // module name as asked for
        std::vector<const char*> installed;  // copies of the module under the root
        const char* expected;              // the copy that loads, or null
    };
    // Where two copies are installed, the second is a decoy. From "game", "mods/m" means
    // bin/mods/m.so and then mods/m.so. From "game/bin", or for "bin/m", no further bin is put in
    // front, so game/bin/bin/m.so must lose. The suffix test ignores case: "m.SO" does not become
    // "m.SO.so".
    const Case cases[] = {
        {"bin folder first", "game", "mods/m", {"game/bin/mods/m.so", "game/mods/m.so"}, "game/bin/mods/m.so"},
        {"then the name itself", "game", "mods/m", {"game/mods/m.so"}, "game/mods/m.so"},
        {"already in bin", "game/bin", "m", {"game/bin/m.so", "game/bin/bin/m.so"}, "game/bin/m.so"},
        {"name starting with bin/", "game", "bin/m", {"game/bin/m.so", "game/bin/bin/m.so"}, "game/bin/m.so"},
        {"suffix present in capitals", "game", "m.SO", {"game/bin/m.SO"}, "game/bin/m.SO"},
        {"backslashes become slashes", "game", "mods\\m", {"game/bin/mods/m.so"}, "game/bin/mods/m.so"},
        {"missing everywhere", "game", "m", {}, nullptr},
    };
    for (const Case& c : cases)
    {
        // From the second case on, this deletes the current directory itself. That works because
        // Install uses absolute paths, and the directory is made again below even when a case
        // installs nothing.
        fs::remove_all(m_Root / "game");
        for (const char* relative : c.installed)
            Install(relative);
        fs::create_directories(m_Root / c.directory);
        fs::current_path(m_Root / c.directory);

        ModuleHandle module = Load(c.name);
        if (c.expected)
            EXPECT_EQ(LoadedFrom(module), m_Root / c.expected) << c.what;
        else
            EXPECT_EQ(module, nullptr) << c.what;
        // The cases reuse paths. A module still loaded from the last case could be returned for
        // the same path without a look at the new file.
        UnloadAll();
    }
    EXPECT_EQ(LogCountContaining("failed to dlopen"), 0u) << "missing files stay silent";
}

TEST_F(ModuleLoaderTest, AbsoluteNamesLoadAsGiven)
{
    const fs::path module = Install("elsewhere/m.so");
    // A decoy that would win if absolute names were also searched for by file name in the bin
    // folder.
    Install("game/bin/m.so");
    fs::current_path(Game());
    EXPECT_EQ(LoadedFrom(Load(module.string())), module);
    EXPECT_EQ(LoadedFrom(Load((m_Root / "elsewhere/m").string())), module) << ".so is appended";
}

TEST_F(ModuleLoaderTest, CommandLineVariantIsTriedFirst)
{
    struct Case
    {
        const char* commandLine;
        const char* name;  // under the root
        std::vector<const char*> installed;
        const char* expected;
    };
    // With -xlsp, "a.b.so" turns into "a_xlsp.so", not "a.b_xlsp.so", and the plain name is the
    // fallback. If both switches are given, -xlsp wins. As the cut looks at the whole path, the
    // scratch root must not contain a dot itself, or every variant would be looked for outside it.
    const Case cases[] = {
        {"prog -xlsp", "game/bin/a.b.so", {"game/bin/a.b.so", "game/bin/a_xlsp.so"}, "game/bin/a_xlsp.so"},
        {"prog -xlsp", "game/bin/a.b.so", {"game/bin/a.b.so"}, "game/bin/a.b.so"},
        {"prog -tarvoshinternal", "game/bin/a.so", {"game/bin/a.so", "game/bin/a_tarvoshinternal.so"},
         "game/bin/a_tarvoshinternal.so"},
        {"prog -xlsp -tarvoshinternal", "game/bin/a.so", {"game/bin/a_xlsp.so", "game/bin/a_tarvoshinternal.so"},
         "game/bin/a_xlsp.so"},
        // The cut is made at the first dot of the whole path.
        {"prog -xlsp", "v1.2/bin/a.so", {"v1.2/bin/a.so", "v1_xlsp.so"}, "v1_xlsp.so"},
        {"prog", "game/bin/a.so", {"game/bin/a.so", "game/bin/a_xlsp.so"}, "game/bin/a.so"},
    };
    for (const Case& c : cases)
    {
        // The whole root is cleared, not just "game", because one case puts its variant directly
        // under the root. The current directory is outside it in this test.
        fs::remove_all(m_Root);
        for (const char* relative : c.installed)
            Install(relative);
        keeltest::SetCommandLine(c.commandLine);
        EXPECT_EQ(LoadedFrom(Load((m_Root / c.name).string())), m_Root / c.expected)
            << c.commandLine << " " << c.name;
        UnloadAll();
    }
}

TEST_F(ModuleLoaderTest, LoaderErrorsOtherThanMissingFilesArePrinted)
{
    fs::create_directories(Game() / "bin");
    // The file exists but is no shared object, so dlopen fails for a reason other than a missing
    // file.
    std::ofstream(Game() / "bin/broken.so") << "not a module";
    fs::current_path(Game());

    EXPECT_EQ(Load("broken"), nullptr);
    EXPECT_GE(LogCountContaining(" failed to dlopen "), 1u);
    EXPECT_GE(LogCountContaining("/bin/broken.so error="), 1u);
}

TEST_F(ModuleLoaderTest, DebugBuildIsRefusedUnlessAllowed)
{
    const fs::path module = Install("game/bin/dbg.so", kDebugModule);
    fs::current_path(Game());

    // The refusal ends the process, so it runs in a child process. The message is matched against
    // that child's standard error.
    EXPECT_EXIT(LoadModuleLibrary("dbg"), testing::ExitedWithCode(1), "Module dbg is a debug build");

    // Null stands for the second way to allow a debug build: a plain command line with a debugger
    // attached.
    const char* allowingCommandLines[] = {"prog -allowdebug", nullptr};
    for (const char* commandLine : allowingCommandLines)
    {
        // The count below is per pass. The module from the first pass is still loaded in the
        // second, which shows that the warning comes with every load and not just the first.
        keeltest::ClearLog();
        keeltest::SetCommandLine(commandLine ? commandLine : "prog");
        keeltest::SetDebuggerAttached(commandLine == nullptr);
        EXPECT_EQ(LoadedFrom(Load("dbg")), module);
        EXPECT_EQ(LogCountContaining("Module dbg is a debug build"), 1u);
        EXPECT_TRUE(LoadedDebugModule());
    }
}

TEST_F(ModuleLoaderTest, FactoriesOfLoadedModules)
{
    Install("game/bin/m.so");
    fs::current_path(Game());

    ModuleHandle module = Load("m");
    CreateInterfaceFn factory = ModuleFactory(module);
    ASSERT_NE(factory, nullptr);
    // Starts at a value the module does not return, so a code that was not written would be
    // noticed.
    int code = -1;
    EXPECT_NE(factory("TESTMODULE_001", &code), nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(factory("OTHER_001", &code), nullptr);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(ModuleFactory(nullptr), nullptr);

    ModuleHandle loaded = nullptr;
    void* object = nullptr;
    // Loads "m" a second time. The references go 1 after Load, 2 here, 1 after the unload, 2 after
    // the call without a handle, 1 after the last unload, and TearDown drops the one still listed
    // in m_Loaded.
    ASSERT_TRUE(LoadModuleInterface("m", "TESTMODULE_001", &loaded, &object));
    EXPECT_EQ(object, factory("TESTMODULE_001", nullptr));
    UnloadModuleLibrary(loaded);
    EXPECT_TRUE(LoadModuleInterface("m", "TESTMODULE_001", nullptr, &object));
    UnloadModuleLibrary(module);  // balances the load whose handle was not kept

    object = nullptr;
    EXPECT_FALSE(LoadModuleInterface("m", "OTHER_001", &loaded, &object));
    EXPECT_EQ(object, nullptr);
    EXPECT_FALSE(LoadModuleInterface("missing", "TESTMODULE_001", &loaded, &object));
}

TEST_F(ModuleLoaderTest, DemandLoaderLoadsOnceAndNeverRetriesAFailure)
{
    fs::current_path(Game());
    {
        CDllDemandLoader loader("late");
        EXPECT_EQ(loader.Factory(), nullptr);
        Install("game/bin/late.so");
        EXPECT_EQ(loader.Factory(), nullptr) << "a failed load is not retried";
    }
    {
        // The failure is remembered by the loader object and not by name: a new object for "late"
        // finds the file that the first one refused to look for again.
        CDllDemandLoader loader("late");
        CreateInterfaceFn factory = loader.Factory();
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(loader.Factory(), factory);
        EXPECT_NE(factory("TESTMODULE_001", nullptr), nullptr);
        loader.Release();
        EXPECT_EQ(loader.Factory(), nullptr) << "released, and the load was attempted already";
    }
}

TEST_F(ModuleLoaderTest, ProbeOpensAndClosesAtOnce)
{
    std::ofstream(Game() / "broken.so") << "not a module";
    // The result is only compared with null. It is not a handle to keep, so nothing is unloaded
    // here.
    EXPECT_NE(ProbeSharedLibrary(kPlainModule.c_str()), nullptr);
    EXPECT_EQ(ProbeSharedLibrary(nullptr), nullptr);

    // This error goes to standard output instead of the log, so it has to be captured.
    testing::internal::CaptureStdout();
    EXPECT_EQ(ProbeSharedLibrary((Game() / "broken.so").c_str()), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("DLOPEN Error:"), std::string::npos);
}

// ---- This library's own factory ---------------------------------------------------

using InterfaceFactoryTest = RuntimeTest;

// Returns the same address on every call, so a result obtained through CreateInterface can be
// compared with a direct call.
void* CreateTestObject()
{
    static int object;
    return &object;
}

TEST_F(InterfaceFactoryTest, AnswersFromTheRegistrationList)
{
    ASSERT_EQ(s_pInterfaceRegs, nullptr) << "nothing registers at load";
    int code = -1;
    EXPECT_EQ(CreateInterface("ANY_001", &code), nullptr);
    EXPECT_EQ(code, IFACE_FAILED);
    EXPECT_EQ(CreateInterface("ANY_001", nullptr), nullptr);
    EXPECT_EQ(ThisModuleFactory(), &CreateInterface);

    {
        // Constructing the object puts it at the head of the list; no other call is needed.
        InterfaceRegistration registration(CreateTestObject, "TEST_001");
        EXPECT_EQ(s_pInterfaceRegs, &registration);
        EXPECT_EQ(CreateInterface("TEST_001", &code), CreateTestObject());
        EXPECT_EQ(code, IFACE_OK);
        EXPECT_EQ(CreateInterface("test_001", &code), nullptr) << "names compare case-sensitively";
        EXPECT_EQ(code, IFACE_FAILED);
        // Takes the stack object off the list while it still lives, and leaves the list as the
        // test found it.
        s_pInterfaceRegs = registration.m_pNext;
    }
}

// Factories that hand out fixed objects for the host identifiers.
IHostConsoleVars* const kVarsA = reinterpret_cast<IHostConsoleVars*>(0x1000);
IHostConsoleVars* const kVarsB = reinterpret_cast<IHostConsoleVars*>(0x2000);
IHostInput* const kInput = reinterpret_cast<IHostInput*>(0x3000);

// The addresses are made up and serve for comparison only; nothing may call through them. This
// factory does not know "HostInput", so connecting with it alone leaves that global null. The
// return code is not written, which leaves the pointer as the only answer.
void* FactoryA(const char* name, int*)
{
    return strcmp(name, "HostConsoleVars") == 0 ? static_cast<void*>(kVarsA) : nullptr;
}

// Knows both names, so one connection shows a filled row being replaced and an empty one being
// filled.
void* FactoryB(const char* name, int*)
{
    if (strcmp(name, "HostConsoleVars") == 0)
        return kVarsB;
    return strcmp(name, "HostInput") == 0 ? static_cast<void*>(kInput) : nullptr;
}

TEST_F(InterfaceFactoryTest, ConnectionFillsAndReleasesByDepth)
{
    const CreateInterfaceFn first[] = {FactoryA};
    ConnectInterfaces(first, 1);
    EXPECT_EQ(g_pHostConsoleVars, kVarsA);
    EXPECT_EQ(g_pHostInput, nullptr);

    // A nested connection refreshes every row its factories answer.
    const CreateInterfaceFn second[] = {FactoryB};
    // The console variables change from A to B but stay recorded at the outer depth, while the
    // input is new and belongs to the inner one. The first release therefore clears only the
    // input, and does not bring A back.
    ConnectInterfaces(second, 1);
    EXPECT_EQ(g_pHostConsoleVars, kVarsB);
    EXPECT_EQ(g_pHostInput, kInput);

    ReleaseConnectedInterfaces();
    EXPECT_EQ(g_pHostInput, nullptr) << "filled at the inner depth";
    EXPECT_EQ(g_pHostConsoleVars, kVarsB) << "recorded at the outer depth";

    // Replaces the pointer without moving it to another depth: the outer release still clears it.
    RefreshInterfaceByName(FactoryA, "HostConsoleVars");
    EXPECT_EQ(g_pHostConsoleVars, kVarsA);

    ReleaseConnectedInterfaces();
    EXPECT_EQ(g_pHostConsoleVars, nullptr);
    EXPECT_EQ(g_pHostInput, nullptr);
}

}  // namespace
