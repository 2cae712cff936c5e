// The editor sound script as the entry object reads it through the host
// file system: whatever the file holds, reading ends, every name precached
// is a text, and reading the same file twice precaches the same names.
#include <string>
#include <vector>

#include "cellwright/host/cellwright.h"
#include "fuzz/hostfolder.h"
#include "host/hostpanel.h"

namespace {

class RecordingPanel final : public IHostPanel
{
public:
    void SetCursor(int) override {}
    void PrecacheSound(const char* soundName) override
    {
        FUZZ_CHECK(soundName != nullptr);
        m_Precached.emplace_back(soundName);
    }
    void PlaySound(const char*) override {}

    std::vector<std::string> m_Precached;
};

fuzz::HostFolder& Folder()
{
    static fuzz::HostFolder& folder = []() -> fuzz::HostFolder& {
        fuzz::HostFolder& created = fuzz::HostFolder::Get();
        created.MakeFolder("scripts");
        return created;
    }();
    return folder;
}

std::vector<std::string> PrecachedNames()
{
    RecordingPanel panel;
    g_pCellwright->m_pHostPanel = &panel;
    g_pCellwright->ReadSoundScript();
    g_pCellwright->m_pHostPanel = nullptr;
    return panel.m_Precached;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::BeginInput(size, 64 * 1024))
        return 0;
    Folder().WriteFile("scripts/game_sounds_editor.txt", data, size);
    const std::vector<std::string> first = PrecachedNames();
    FUZZ_CHECK(PrecachedNames() == first);
    return 0;
}
