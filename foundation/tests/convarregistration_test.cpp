// Registration of the library's entries with the host. It changes the
// process-wide registration state for good, so this program holds nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/convarref.h"
#include "standin/game/headlessgame.h"
#include "tests/support/runtimefixture.h"

namespace {

using ConVarRegistrationTest = RuntimeTest;

// Entries are matched by address, so another entry with the same name would not count.
bool Contains(const std::vector<ConCommandBase*>& entries, const ConCommandBase* entry)
{
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

class RecordingAccessor final : public IConCommandBaseAccessor
{
public:
    bool RegisterConCommandBase(ConCommandBase* entry) override
    {
        m_Entries.push_back(entry);
        return true;
    }
    std::vector<ConCommandBase*> m_Entries;
};

TEST_F(ConVarRegistrationTest, AnnounceOnceThenWithdraw)
{
    // The three entries wait on the pending list until a host is there. FCVAR_UNREGISTERED on the
    // last one is what keeps it out of the host's list below.
    ConVar first("test_first", "1", 0);
    ConCommandBase command("test_command");
    ConVar hidden("test_hidden", "1", FCVAR_UNREGISTERED);

    AnnounceConVarsToHost(FCVAR_ARCHIVE, nullptr);
    // The early call must leave the list as it was. Had it been emptied here, the call after
    // Bind() would find nothing to register.
    EXPECT_NE(ConCommandBase::ListHead(), nullptr) << "nothing happens without a host";
    EXPECT_EQ(first.OwnerToken(), -1);

    standin::HeadlessGame game;
    game.Bind();
    standin::ConsoleVars& host = game.Vars();
    AnnounceConVarsToHost(FCVAR_ARCHIVE, nullptr);

    const std::vector<ConCommandBase*> registered = host.Registered();
    EXPECT_TRUE(Contains(registered, &first));
    EXPECT_TRUE(Contains(registered, &command));
    EXPECT_TRUE(Contains(registered, &s_EmptyConVar));
    EXPECT_FALSE(Contains(registered, &hidden));
    EXPECT_TRUE(first.HasFlag(FCVAR_ARCHIVE) && command.HasFlag(FCVAR_ARCHIVE)) << "extra flags are added";
    // The host logs the order of its calls: a token is allocated before the entries get it, and
    // the token is 1, which OwnerToken() then returns.
    EXPECT_EQ(host.RegistrationEvents(), (std::vector<std::string>{"allocate 1", "finish", "apply"}));
    EXPECT_EQ(first.OwnerToken(), 1);
    EXPECT_EQ(ConCommandBase::ListHead(), nullptr);
    EXPECT_EQ(ConVarRef("test_first").Variable(), &first) << "the host now finds it";

    // The pending list is empty by now, so the host's count must stay as it was.
    AnnounceConVarsToHost(0, nullptr);
    EXPECT_EQ(host.Registered().size(), registered.size()) << "only once";

    {
        ConVar late("test_late", "1", 0);
        EXPECT_TRUE(Contains(host.Registered(), &late)) << "announced as it is set up";
        WithdrawConVarFromHost(&late);
        EXPECT_FALSE(Contains(host.Registered(), &late));
    }

    WithdrawConVarsFromHost();
    EXPECT_TRUE(host.Registered().empty());
    // The log still starts with the first registration. Nothing stands between "apply" and
    // "prepare 1", so announcing and withdrawing the late variable by itself left no event.
    EXPECT_EQ(host.RegistrationEvents(),
              (std::vector<std::string>{"allocate 1", "finish", "apply", "prepare 1", "unregister 1"}));
    EXPECT_EQ(first.OwnerToken(), -1);

    // A new registration goes through the given accessor.
    ConVar again("test_again", "1", 0);
    // After a full withdrawal, entries can be announced again. The accessor keeps bare pointers,
    // so it may be read only while the variables live.
    RecordingAccessor accessor;
    AnnounceConVarsToHost(0, &accessor);
    EXPECT_TRUE(Contains(accessor.m_Entries, &again));
    WithdrawConVarsFromHost();
}

}  // namespace
