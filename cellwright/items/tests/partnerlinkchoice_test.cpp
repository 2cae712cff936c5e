// Which partner links of a damaged chamber file the open keeps, on items that
// say only how many links they keep: however the file orders its links, as
// many are kept as the ends have room for, even where only a long chain of
// exchanges finds the choice that keeps them all.
#include "cellwright/items/partnerlinkchoice.h"

#include <gtest/gtest.h>
#include <stddef.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "cellwright/items/editoritembase.h"
#include "cellwright/items/itemtables.h"

namespace {

// An end of one-to-one pairs: a sender keeps one link of the pair's type to a
// receiver, a receiver one from a sender.
class PairEnd : public CEditorItemBase
{
public:
    explicit PairEnd(bool sender) : m_bSender(sender) {}

    int CountPartnerLinksKept(int type, const CEditorItemBase* farEnd, bool asSender) const override
    {
        const auto* end = dynamic_cast<const PairEnd*>(farEnd);
        return type == CONNECTION_CATAPULT_TARGET && asSender == m_bSender && end && end->m_bSender != m_bSender;
    }

private:
    const bool m_bSender;
};

struct Chamber
{
    std::vector<std::unique_ptr<PairEnd>> senders;
    std::vector<std::unique_ptr<PairEnd>> receivers;
};

Chamber MakePairs(int count)
{
    Chamber chamber;
    for (int i = 0; i < count; ++i)
    {
        chamber.senders.push_back(std::make_unique<PairEnd>(true));
        chamber.receivers.push_back(std::make_unique<PairEnd>(false));
    }
    return chamber;
}

LoadedConnection Link(const Chamber& chamber, int sender, int receiver)
{
    return {chamber.senders[size_t(sender)].get(), chamber.receivers[size_t(receiver)].get(),
            CONNECTION_CATAPULT_TARGET};
}

size_t CountLeftOut(const std::vector<bool>& leftOut) { return size_t(std::count(leftOut.begin(), leftOut.end(), true)); }

// Pairs 0 to n - 1, each sender also linked to the next pair's receiver, the
// links across written first. A first choice by file order takes the links
// across, and only a chain through every pair, as long as the file, puts
// each link back: every link across is left out, every pair's own kept.
TEST(PartnerLinkChoice, LinksAcrossAChainOfPairsWrittenFirstLeaveEveryPairWhole)
{
    for (const int pairs : {2, 3, 50, 20000})
    {
        SCOPED_TRACE(pairs);
        const Chamber chamber = MakePairs(pairs);
        std::vector<LoadedConnection> links;
        for (int i = 0; i + 1 < pairs; ++i)
            links.push_back(Link(chamber, i, i + 1));
        const size_t across = links.size();
        for (int i = 0; i < pairs; ++i)
            links.push_back(Link(chamber, i, i));
        std::vector<bool> expected(links.size(), false);
        std::fill(expected.begin(), expected.begin() + std::ptrdiff_t(across), true);
        const std::vector<bool> leftOut = FindPartnerLinksLeftOut(links);
        ASSERT_EQ(leftOut.size(), links.size());
        const auto wrong = std::mismatch(leftOut.begin(), leftOut.end(), expected.begin()).first;
        EXPECT_EQ(wrong - leftOut.begin(), std::ptrdiff_t(links.size())) << "the first link chosen wrongly";
    }
}

// Random links among a few pairs on top of each pair's own, in a random
// order: as many links are kept as there are pairs, one at each end, and
// links that are not partner links, or join an item to itself, are never
// counted as pairs.
TEST(PartnerLinkChoice, ExtraLinksInAnyOrderKeepOneLinkAtEachEnd)
{
    constexpr int kPairs = 6;
    for (unsigned seed = 1; seed <= 200; ++seed)
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const Chamber chamber = MakePairs(kPairs);
        std::vector<LoadedConnection> links;
        for (int i = 0; i < kPairs; ++i)
            links.push_back(Link(chamber, i, i));
        const int extra = 1 + int(random() % 8);
        for (int i = 0; i < extra; ++i)
            links.push_back(Link(chamber, int(random() % kPairs), int(random() % kPairs)));
        links.push_back({chamber.senders[0].get(), chamber.receivers[0].get(), CONNECTION_STANDARD});
        links.push_back({chamber.senders[1].get(), chamber.senders[1].get(), CONNECTION_CATAPULT_TARGET});
        std::shuffle(links.begin(), links.end(), random);

        const std::vector<bool> leftOut = FindPartnerLinksLeftOut(links);
        std::vector<int> keptAt(2 * kPairs, 0);
        for (size_t i = 0; i < links.size(); ++i)
        {
            const bool pairLink = links[i].type == CONNECTION_CATAPULT_TARGET && links[i].sender != links[i].receiver;
            if (!pairLink)
            {
                EXPECT_EQ(leftOut[i], links[i].type == CONNECTION_CATAPULT_TARGET);
                continue;
            }
            if (leftOut[i])
                continue;
            for (int p = 0; p < kPairs; ++p)
            {
                keptAt[size_t(p)] += links[i].sender == chamber.senders[size_t(p)].get();
                keptAt[size_t(kPairs + p)] += links[i].receiver == chamber.receivers[size_t(p)].get();
            }
        }
        EXPECT_EQ(keptAt, std::vector<int>(2 * kPairs, 1));
        EXPECT_EQ(CountLeftOut(leftOut), size_t(extra + 1));
    }
}

}  // namespace
