#include "cellwright/items/partnerlinkchoice.h"

#include <stddef.h>

#include <algorithm>
#include <tuple>
#include <utility>

#include "cellwright/items/editoritembase.h"
#include "cellwright/items/itemtables.h"

namespace {

// An item as the sender or as the receiver of one link type.
using EndKey = std::tuple<const CEditorItemBase*, int, bool>;

// A link whose ends are of the kinds its type joins, with each end's room.
struct NotedLink
{
    size_t link;
    EndKey sender;
    int senderRoom;
    EndKey receiver;
    int receiverRoom;
};

// One end of partner links: the links it has room for and those kept so far.
struct LinkEnd
{
    bool asSender = false;
    int room = 0;
    int kept = 0;

    bool HasRoom() const { return kept < room; }
};

// A link both of whose ends keep links of its type with an item of the
// other's kind.
struct Candidate
{
    size_t link;
    size_t sender;
    size_t receiver;
    bool agrees;
    bool kept;
};

// The file's partner links as a choice between the ends they join. An open
// runs it once over every link, so it allocates a few arrays whatever the
// number of links rather than a block for each.
class PartnerLinkChoice
{
public:
    explicit PartnerLinkChoice(const std::vector<LoadedConnection>& links) : m_Links(links) {}

    std::vector<bool> LinksLeftOut()
    {
        std::vector<bool> leftOut(m_Links.size(), false);
        std::vector<NotedLink> noted;
        for (size_t i = 0; i < m_Links.size(); ++i)
            if (IsPartnerLinkType(m_Links[i].type) && !NoteLink(i, noted))
                leftOut[i] = true;
        IndexEnds(noted);
        KeepInOrderOfPreference();
        if (m_nKept < m_Candidates.size())
            while (KeepMoreThroughExchanges())
            {
            }
        for (const Candidate& candidate : m_Candidates)
            if (!candidate.kept)
                leftOut[candidate.link] = true;
        return leftOut;
    }

private:
    // Notes a link whose ends are of the kinds its type joins, with the
    // room of each; false for any other link, and for one that joins an item
    // to itself.
    bool NoteLink(size_t link, std::vector<NotedLink>& noted) const
    {
        const LoadedConnection& connection = m_Links[link];
        if (connection.sender == connection.receiver)
            return false;
        const int senderRoom = connection.sender->CountPartnerLinksKept(connection.type, connection.receiver, true);
        const int receiverRoom =
            connection.receiver->CountPartnerLinksKept(connection.type, connection.sender, false);
        if (senderRoom <= 0 || receiverRoom <= 0)
            return false;
        noted.push_back({link, EndKey(connection.sender, connection.type, true), senderRoom,
                         EndKey(connection.receiver, connection.type, false), receiverRoom});
        return true;
    }

    // Numbers the ends, makes a candidate of each noted link and lists the
    // candidates that meet at each end, all ends' lists in one array.
    void IndexEnds(const std::vector<NotedLink>& noted)
    {
        std::vector<EndKey> keys;
        keys.reserve(noted.size() * 2);
        for (const NotedLink& link : noted)
        {
            keys.push_back(link.sender);
            keys.push_back(link.receiver);
        }
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        m_Ends.resize(keys.size());
        m_FirstAtEnd.assign(keys.size() + 1, 0);
        const auto endOf = [&](const EndKey& key, int room) {
            const size_t end = size_t(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
            m_Ends[end].asSender = std::get<2>(key);
            m_Ends[end].room = std::max(m_Ends[end].room, room);
            ++m_FirstAtEnd[end + 1];
            return end;
        };
        m_Candidates.reserve(noted.size());
        for (const NotedLink& link : noted)
        {
            const LoadedConnection& connection = m_Links[link.link];
            m_Candidates.push_back({link.link, endOf(link.sender, link.senderRoom),
                                    endOf(link.receiver, link.receiverRoom),
                                    connection.sender->AgreesOnSharedValues(*connection.receiver), false});
        }
        for (size_t end = 0; end < keys.size(); ++end)
            m_FirstAtEnd[end + 1] += m_FirstAtEnd[end];
        m_AtEnd.resize(m_FirstAtEnd.back());
        std::vector<size_t> filled(m_FirstAtEnd.begin(), m_FirstAtEnd.end() - 1);
        for (size_t c = 0; c < m_Candidates.size(); ++c)
        {
            m_AtEnd[filled[m_Candidates[c].sender]++] = c;
            m_AtEnd[filled[m_Candidates[c].receiver]++] = c;
        }
    }

    size_t LinksAt(size_t end) const { return m_FirstAtEnd[end + 1] - m_FirstAtEnd[end]; }

    // A first choice, one link at a time in order of preference, each kept
    // while both its ends have room.
    void KeepInOrderOfPreference()
    {
        std::vector<size_t> order(m_Candidates.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        const auto linksAtEnds = [&](const Candidate& c) { return LinksAt(c.sender) + LinksAt(c.receiver); };
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const Candidate& first = m_Candidates[a];
            const Candidate& second = m_Candidates[b];
            if (first.agrees != second.agrees)
                return first.agrees;
            return linksAtEnds(first) < linksAtEnds(second);
        });
        for (size_t i : order)
        {
            Candidate& candidate = m_Candidates[i];
            if (!m_Ends[candidate.sender].HasRoom() || !m_Ends[candidate.receiver].HasRoom())
                continue;
            candidate.kept = true;
            ++m_Ends[candidate.sender].kept;
            ++m_Ends[candidate.receiver].kept;
            ++m_nKept;
        }
    }

    // A first choice can take the one link that would have let two be kept:
    // a field's link to another field's far end taken before the far end's
    // own. One more link is kept wherever a chain of exchanges allows it,
    // each exchange leaving out a kept link for two that were not. False
    // when no chain was found.
    bool KeepMoreThroughExchanges()
    {
        m_Visited.assign(m_Ends.size(), false);
        m_ReachedBy.resize(m_Ends.size());
        bool more = false;
        for (size_t end = 0; end < m_Ends.size(); ++end)
            if (m_Ends[end].asSender && m_Ends[end].HasRoom() && !m_Visited[end])
                more = ExchangeFrom(end) || more;
        return more;
    }

    // Looks for a chain from a sender with room to a receiver with room that
    // takes links not kept from senders to receivers and kept links back;
    // found, it swaps which of its links are kept. Walked without recursion:
    // a chain may be as long as the file's links.
    bool ExchangeFrom(size_t start)
    {
        m_Stack.assign(1, {start, m_FirstAtEnd[start]});
        m_Visited[start] = true;
        while (!m_Stack.empty())
        {
            const size_t end = m_Stack.back().first;
            size_t& next = m_Stack.back().second;
            if (next == m_FirstAtEnd[end + 1])
            {
                m_Stack.pop_back();
                continue;
            }
            const size_t c = m_AtEnd[next++];
            const Candidate& candidate = m_Candidates[c];
            // Out of a sender along a link not kept, back from a receiver
            // along a kept one.
            if (candidate.kept == m_Ends[end].asSender)
                continue;
            const size_t far = m_Ends[end].asSender ? candidate.receiver : candidate.sender;
            if (m_Visited[far])
                continue;
            m_Visited[far] = true;
            m_ReachedBy[far] = c;
            if (!m_Ends[far].asSender && m_Ends[far].HasRoom())
            {
                SwapAlongChain(start, far);
                return true;
            }
            m_Stack.emplace_back(far, m_FirstAtEnd[far]);
        }
        return false;
    }

    void SwapAlongChain(size_t start, size_t last)
    {
        for (size_t end = last; end != start;)
        {
            Candidate& candidate = m_Candidates[m_ReachedBy[end]];
            end = m_Ends[end].asSender ? candidate.receiver : candidate.sender;
            candidate.kept = !candidate.kept;
        }
        // The ends inside the chain keep as many links as before.
        ++m_Ends[start].kept;
        ++m_Ends[last].kept;
        ++m_nKept;
    }

    const std::vector<LoadedConnection>& m_Links;
    std::vector<Candidate> m_Candidates;
    std::vector<LinkEnd> m_Ends;
    // The candidates at end e: m_AtEnd[m_FirstAtEnd[e]] up to m_FirstAtEnd[e + 1].
    std::vector<size_t> m_FirstAtEnd;
    std::vector<size_t> m_AtEnd;
    size_t m_nKept = 0;
    // The search for chains of exchanges.
    std::vector<bool> m_Visited;
    std::vector<size_t> m_ReachedBy;
    std::vector<std::pair<size_t, size_t>> m_Stack;
};

}  // namespace

std::vector<bool> FindPartnerLinksLeftOut(const std::vector<LoadedConnection>& links)
{
    return PartnerLinkChoice(links).LinksLeftOut();
}
