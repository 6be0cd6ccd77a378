/*
 * Checks how CMyrmecolMarks turns mission results into site, organ and step bits, and what it then
 * tells its scene and game. Results go in as location ids, and each outcome is read back from the
 * two masks and from fakes that log the calls they receive. The fixture attaches both fakes before
 * a test body runs. PrepareMyrmecolPhase has to come before results are reported in these tests,
 * since it opens site 0 and creates the missions. The static site tables and the case with no
 * scene or game attached are tested without the fixture.
 */
#include "game/globe/world/CMyrmecolMarks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Records what the marks show and places each mark at a fixed screen point.
class RecordingScene : public IMyrmecolMarksScene
{
public:
    // Both flags start false, so a site the marks have not reported yet reads as hidden.
    struct Mark { bool shown = false; bool second = false; };

    // Appends instead of overwriting, so a test can count the calls of one refresh as well as read
    // the last state.
    void SetOrgan(int organ, bool alive) override { organs.push_back({organ, alive}); }
    void ShowMark(int site, bool shown, bool second) override
    {
        order.push_back(site);
        marks[site] = {shown, second};
    }
    // Returns the squared distance in pixels, so a reach of 30 pixels corresponds to 900. Each
    // query is logged so that a test can tell which sites were measured at all.
    float MarkScreenDistanceSq(int site, float x, float y) override
    {
        ++distanceQueries;
        queriedSites.push_back(site);
        const float dx = x - markX[site];
        const float dy = y - markY[site];
        return dx * dx + dy * dy;
    }

    bool OrganAlive(int organ) const   // the last state shown
    {
        // Searches from the newest entry back, because every refresh appends the organs again and
        // older entries are stale.
        for (auto it = organs.rbegin(); it != organs.rend(); ++it)
            if (it->first == organ)
                return it->second;
        // A fatal assertion would need a void function, so this records the failure and returns a
        // value to let the test go on.
        ADD_FAILURE() << "organ " << organ << " never shown";
        return false;
    }

    std::vector<std::pair<int, bool>> organs;
    std::vector<int> order;
    Mark marks[CMyrmecolMarks::SITE_COUNT];
    // Until a test sets positions, all marks lie on the point (0, 0).
    float markX[CMyrmecolMarks::SITE_COUNT] = {};
    float markY[CMyrmecolMarks::SITE_COUNT] = {};
    int distanceQueries = 0;
    std::vector<int> queriedSites;
};

class RecordingGame : public IMyrmecolMarksGame
{
public:
    void CreateMyrmecolMission(int locationId, int origin) override
    {
        created.push_back({locationId, origin});
    }
    void OnMyrmecolMissionWon(int locationId) override { won.push_back(locationId); }

    std::vector<std::pair<int, int>> created;
    std::vector<int> won;
};

// Inverse of SiteOfLocation for valid sites: site 0 is location -100 and site 16 is -116.
int Location(int site) { return -100 - site; }

// Collects sites in ascending order, so results can be compared directly with a sorted literal
// list.
std::vector<int> AvailableSites(const CMyrmecolMarks& marks)
{
    std::vector<int> sites;
    for (int site = 0; site < CMyrmecolMarks::SITE_COUNT; ++site)
        if (marks.IsSiteAvailable(site))
            sites.push_back(site);
    return sites;
}

std::vector<int> ResolvedSites(const CMyrmecolMarks& marks)
{
    std::vector<int> sites;
    for (int site = 0; site < CMyrmecolMarks::SITE_COUNT; ++site)
        if (marks.IsSiteResolved(site))
            sites.push_back(site);
    return sites;
}

class CMyrmecolMarksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        marks.SetScene(&scene);
        marks.SetGame(&game);
    }

    // The marks hold pointers to both fakes. Members are destroyed in reverse order, so declaring
    // the marks last keeps the fakes alive for as long as the marks exist.
    RecordingScene scene;
    RecordingGame game;
    CMyrmecolMarks marks;
};

}  // namespace

TEST_F(CMyrmecolMarksTest, PrepareLeavesOnlySiteZeroAndRunsOnce)
{
    // Leftovers of an earlier phase: stray sites, both step flags and a destroyed organ; bits
    // outside the named fields stay as they are.
    marks.SetMasks((1u << 5) | (1u << 16) | (1u << 18) | (1u << 19) | (1u << 17) | (1u << 25),
                   (1u << 19) | (1u << 3) | (1u << 25));
    marks.PrepareMyrmecolPhase();

    EXPECT_TRUE(marks.IsPrepared());
    EXPECT_EQ(AvailableSites(marks), std::vector<int>{0});
    // Site bits 5 and 16 and step bits 18 and 19 are cleared and bit 0 is set. Bit 17 lies between
    // the sites and step 1 and survives, as does bit 25.
    EXPECT_EQ(marks.GetAvailableMask(), 1u | (1u << 17) | (1u << 25));
    // In this mask bit 19 belongs to organ 2, not to a step, and clearing it revives the organ.
    // Site 3 stays resolved, because preparing does not reset resolved sites.
    EXPECT_EQ(marks.GetResolvedMask(), (1u << 3) | (1u << 25));
    EXPECT_FALSE(marks.IsStepDone(1));
    EXPECT_FALSE(marks.IsStepDone(2));
    for (int organ = 1; organ <= 3; ++organ)
        EXPECT_TRUE(marks.IsOrganAlive(organ)) << organ;

    // The order of creation counts here. Sixteen missions are made for seventeen sites: -107 is
    // absent, matching site 7, which has no neighbours. The six sites that belong to an organ come
    // last, with their own origin value.
    const std::vector<std::pair<int, int>> expected = {
        {-100, 25}, {-101, 25}, {-102, 25}, {-103, 25}, {-104, 25}, {-105, 25}, {-106, 25},
        {-108, 25}, {-112, 25}, {-115, 25},
        {-109, 31}, {-111, 31}, {-113, 31}, {-110, 31}, {-114, 31}, {-116, 31},
    };
    EXPECT_EQ(game.created, expected);

    // A second call neither creates missions nor touches the masks.
    marks.SetStepDone(1, true);
    // Step 1 is set by now, so a second pass that cleared the step flags again would change this
    // mask and be noticed.
    const uint32_t available = marks.GetAvailableMask();
    const uint32_t resolved = marks.GetResolvedMask();
    marks.PrepareMyrmecolPhase();
    EXPECT_EQ(game.created.size(), expected.size());
    EXPECT_EQ(marks.GetAvailableMask(), available);
    EXPECT_EQ(marks.GetResolvedMask(), resolved);
}

TEST_F(CMyrmecolMarksTest, WinningSiteZeroOpensOneAndTwo)
{
    marks.PrepareMyrmecolPhase();
    marks.UpdateMyrmecolMarks(Location(0), true);

    EXPECT_EQ(AvailableSites(marks), (std::vector<int>{1, 2}));
    EXPECT_EQ(ResolvedSites(marks), std::vector<int>{0});
    EXPECT_EQ(game.won, std::vector<int>{-100});
    // No refresh is requested here; reporting a result is enough to bring the scene up to date.
    EXPECT_FALSE(scene.marks[0].shown);
    EXPECT_TRUE(scene.marks[1].shown);
    EXPECT_TRUE(scene.marks[2].shown);
    EXPECT_FALSE(scene.marks[3].shown);
}

TEST_F(CMyrmecolMarksTest, WinningSiteNineDestroysOrganThree)
{
    marks.PrepareMyrmecolPhase();
    // Reach site 9 the way a player would: 0, 2, 3 opens 9.
    for (int site : {0, 2, 3})
        marks.UpdateMyrmecolMarks(Location(site), true);
    // Fatal checks, since the rest of the test means nothing unless 9 is open and 10 still closed.
    // Site 10 can be opened only by 8, 9, 13 or 16, and none of them is won yet.
    ASSERT_TRUE(marks.IsSiteAvailable(9));
    ASSERT_FALSE(marks.IsSiteAvailable(10));
    EXPECT_TRUE(scene.marks[10].second);   // not available, organ alive: the second mark stands

    marks.UpdateMyrmecolMarks(Location(9), true);

    EXPECT_FALSE(marks.IsOrganAlive(3));
    EXPECT_TRUE(marks.IsOrganAlive(1));
    EXPECT_TRUE(marks.IsOrganAlive(2));
    // Organ n is kept in bit 17 + n of the resolved mask, so organ 3 is bit 20.
    EXPECT_TRUE(marks.GetResolvedMask() & (1u << 20));
    EXPECT_TRUE(marks.IsSiteResolved(9));
    EXPECT_TRUE(marks.IsSiteResolved(10));
    EXPECT_FALSE(marks.IsSiteAvailable(9));
    EXPECT_FALSE(marks.IsSiteAvailable(10));   // opened by winning 9, but resolved with its organ
    // Site 8 was already opened by winning 3 and belongs to no organ, so the death of organ 3
    // leaves it open.
    EXPECT_TRUE(marks.IsSiteAvailable(8));
    EXPECT_FALSE(marks.AllOrgansDestroyed());

    EXPECT_FALSE(scene.OrganAlive(3));
    EXPECT_TRUE(scene.OrganAlive(2));
    EXPECT_FALSE(scene.marks[9].shown);
    EXPECT_FALSE(scene.marks[10].shown);
    EXPECT_FALSE(scene.marks[10].second);   // its organ is dead
    EXPECT_TRUE(scene.marks[11].second);    // organ 2 lives
}

TEST_F(CMyrmecolMarksTest, LossChangesNoMaskButRefreshes)
{
    marks.PrepareMyrmecolPhase();
    marks.UpdateMyrmecolMarks(Location(0), true);
    const uint32_t available = marks.GetAvailableMask();
    const uint32_t resolved = marks.GetResolvedMask();
    // The logs are emptied so that the counts below cover only the refresh caused by the loss.
    scene.order.clear();
    scene.organs.clear();

    marks.UpdateMyrmecolMarks(Location(1), false);

    EXPECT_EQ(marks.GetAvailableMask(), available);
    EXPECT_EQ(marks.GetResolvedMask(), resolved);
    // The single entry comes from winning site 0; the game is not told of a loss.
    EXPECT_EQ(game.won, std::vector<int>{-100});
    // One refresh reports each of the 17 sites and each of the 3 organs once.
    EXPECT_EQ(scene.order.size(), 17u);
    EXPECT_EQ(scene.organs.size(), 3u);
}

TEST_F(CMyrmecolMarksTest, ResolvedSiteNeverReturns)
{
    marks.PrepareMyrmecolPhase();
    // 0 opens 1 and 2; winning 1 and 2 would each open 0 again.
    for (int site : {0, 1, 2, 4})
        marks.UpdateMyrmecolMarks(Location(site), true);
    for (int site : {0, 1, 2, 4}) {
        EXPECT_TRUE(marks.IsSiteResolved(site)) << site;
        EXPECT_FALSE(marks.IsSiteAvailable(site)) << site;
    }
    // The four wins together open 0 to 6. Taking away the resolved 0, 1, 2 and 4 leaves 3, 5 and
    // 6.
    EXPECT_EQ(AvailableSites(marks), (std::vector<int>{3, 5, 6}));

    // Winning a resolved site again (a replayed mission) opens its neighbours but never itself.
    marks.UpdateMyrmecolMarks(Location(1), true);
    EXPECT_FALSE(marks.IsSiteAvailable(0));
    EXPECT_FALSE(marks.IsSiteAvailable(1));
}

TEST(CMyrmecolMarks, AdjacencyAndOrganTables)
{
    struct Case { int won; std::vector<int> opens; };
    // Neighbourhood runs both ways: 3 opens 9 and 9 opens 3. A changed row therefore needs its
    // counterpart changed too. Site 7 opens nothing and appears in no other row.
    const Case cases[] = {
        {0, {1, 2}}, {1, {0, 2, 4, 5}}, {2, {0, 1, 3, 4}}, {3, {2, 4, 8, 9, 13}},
        {4, {1, 2, 3, 5, 6}}, {5, {1, 4, 6, 11}}, {6, {4, 5, 11, 12}}, {7, {}},
        {8, {3, 9, 10, 13}}, {9, {3, 8, 10}}, {10, {8, 9, 13, 16}}, {11, {5, 6, 12, 14}},
        {12, {6, 11, 14, 15}}, {13, {3, 8, 10, 15, 16}}, {14, {11, 12, 15}},
        {15, {12, 13, 14, 16}}, {16, {10, 13, 15}},
    };
    for (const Case& c : cases) {
        std::vector<int> opens;
        // Every site is tried, so an extra neighbour fails the test just as a missing one does.
        for (int site = 0; site < CMyrmecolMarks::SITE_COUNT; ++site)
            if (CMyrmecolMarks::WinOpens(c.won, site))
                opens.push_back(site);
        EXPECT_EQ(opens, c.opens) << "won " << c.won;
    }
    // 0 means the site belongs to no organ. Each of the three organs has two sites.
    const int organs[17] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 2, 0, 1, 2, 0, 1};
    for (int site = 0; site < 17; ++site)
        EXPECT_EQ(CMyrmecolMarks::OrganOfSite(site), organs[site]) << site;
    // Sites out of range must give the neutral answer instead of reading beyond the tables.
    EXPECT_EQ(CMyrmecolMarks::OrganOfSite(-1), 0);
    EXPECT_EQ(CMyrmecolMarks::OrganOfSite(17), 0);
    EXPECT_FALSE(CMyrmecolMarks::WinOpens(17, 0));
    EXPECT_FALSE(CMyrmecolMarks::WinOpens(-1, 1));
}

TEST_F(CMyrmecolMarksTest, LocationOutsideTheSitesChangesNoMask)
{
    marks.PrepareMyrmecolPhase();
    marks.UpdateMyrmecolMarks(Location(0), true);
    const uint32_t available = marks.GetAvailableMask();
    const uint32_t resolved = marks.GetResolvedMask();

    // -99 gives k = -1, -117 gives 17 (organ 1's bit would be 18), -132 gives 32 (a shift past
    // the mask's width); INT_MIN must not overflow on negation.
    for (int locationId : {-99, -117, -118, -120, -132, 0, 5, INT_MIN, INT_MAX}) {
        // Without a range check, -118 and -120 would become 18 and 20, the bits of organs 1 and 3,
        // and a bogus win would destroy an organ. INT_MAX is the opposite extreme: -100 - INT_MAX
        // does not fit in an int.
        SCOPED_TRACE(locationId);
        EXPECT_EQ(CMyrmecolMarks::SiteOfLocation(locationId), -1);
        marks.UpdateMyrmecolMarks(locationId, true);
        EXPECT_EQ(marks.GetAvailableMask(), available);
        EXPECT_EQ(marks.GetResolvedMask(), resolved);
    }
    EXPECT_EQ(CMyrmecolMarks::SiteOfLocation(-100), 0);
    EXPECT_EQ(CMyrmecolMarks::SiteOfLocation(-116), 16);
}

TEST_F(CMyrmecolMarksTest, AllOrgansDestroyedAfterThreeOrganSites)
{
    marks.PrepareMyrmecolPhase();
    // Site 9 has not been opened at this point; a reported win counts all the same.
    marks.UpdateMyrmecolMarks(Location(9), true);    // organ 3
    marks.UpdateMyrmecolMarks(Location(14), true);   // organ 2
    EXPECT_FALSE(marks.AllOrgansDestroyed());
    marks.UpdateMyrmecolMarks(Location(16), true);   // organ 1
    EXPECT_TRUE(marks.AllOrgansDestroyed());
    // Only 9, 14 and 16 were won. Sites 10, 11 and 13 are resolved along with the organ they
    // share.
    for (int site : {9, 10, 11, 13, 14, 16})
        EXPECT_TRUE(marks.IsSiteResolved(site)) << site;
    for (int organ = 1; organ <= 3; ++organ)
        EXPECT_FALSE(scene.OrganAlive(organ)) << organ;
    // With every organ dead no thread site keeps its second mark.
    for (int site : {9, 10, 11, 13, 14, 16})
        EXPECT_FALSE(scene.marks[site].second) << site;
}

TEST_F(CMyrmecolMarksTest, ResolveAllMarks)
{
    marks.PrepareMyrmecolPhase();
    marks.SetStepDone(2, true);
    marks.UpdateMyrmecolMarks(Location(0), true);
    marks.ResolveAllMarks();
    EXPECT_TRUE(AvailableSites(marks).empty());
    EXPECT_EQ(ResolvedSites(marks).size(), 17u);
    EXPECT_TRUE(marks.IsStepDone(2));   // step flags are not sites
    for (const RecordingScene::Mark& mark : scene.marks)
        EXPECT_FALSE(mark.shown);
    // Every mark of the fake lies exactly on this point, so -1 can only come from no site being
    // available.
    EXPECT_EQ(marks.FindMarkAt(0, 0), -1);
}

TEST_F(CMyrmecolMarksTest, RefreshShowsEverySiteInOrder)
{
    marks.PrepareMyrmecolPhase();
    marks.RefreshMyrmecolMarks();
    // Sites without an organ come first in ascending order, then the organ sites in pairs: 9 and
    // 10 for organ 3, 11 and 14 for organ 2, 13 and 16 for organ 1.
    EXPECT_EQ(scene.order,
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 15, 9, 10, 11, 14, 13, 16}));
    for (int site = 0; site < 17; ++site) {
        SCOPED_TRACE(site);
        EXPECT_EQ(scene.marks[site].shown, site == 0);
        EXPECT_EQ(scene.marks[site].second, CMyrmecolMarks::OrganOfSite(site) != 0);
    }
}

TEST_F(CMyrmecolMarksTest, StepFlagsAreBitsAboveTheSites)
{
    struct Case { int step; unsigned bit; };
    // The bit is 17 + step, wrapped to 32 bits. Step 14 gives 31, step 15 gives 32 and wraps to 0,
    // and step -18 gives -1 and wraps to 31. A step of 15 or -17 thus shares its bit with site 0.
    const Case cases[] = {{1, 18}, {2, 19}, {0, 17}, {14, 31}, {15, 0}, {-17, 0}, {-18, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // Starting from empty masks lets the whole mask be compared with a single bit.
        marks.SetMasks(0, 0);
        marks.SetStepDone(c.step, true);
        EXPECT_EQ(marks.GetAvailableMask(), 1u << c.bit);
        EXPECT_TRUE(marks.IsStepDone(c.step));
        marks.SetStepDone(c.step, false);
        EXPECT_EQ(marks.GetAvailableMask(), 0u);
        EXPECT_FALSE(marks.IsStepDone(c.step));
    }
}

TEST_F(CMyrmecolMarksTest, FindMarkAtPicksNearestAvailableWithinThirtyPixels)
{
    // Marks stand 50 pixels apart on one row: site 0 at x = 100, site 1 at 150, site 2 at 200.
    for (int site = 0; site < 17; ++site) {
        scene.markX[site] = 100.0f + 50.0f * site;
        scene.markY[site] = 200.0f;
    }
    marks.PrepareMyrmecolPhase();
    marks.UpdateMyrmecolMarks(Location(0), true);   // 1 and 2 available, 0 resolved

    // Exactly on site 0's mark: site 0 is no longer available, so it is never asked about.
    scene.queriedSites.clear();
    EXPECT_EQ(marks.FindMarkAt(100, 200), -1);
    EXPECT_EQ(scene.queriedSites, (std::vector<int>{1, 2}));

    struct Case { float x, y; int site; };
    const Case cases[] = {
        {150, 200, 1},    // on site 1's mark
        {150, 230, 1},    // 30 px: still within reach
        {150, 231, -1},   // 31 px
        {119, 200, -1},   // 31 px from site 1; site 0's mark is nearer but not available
        {210, 200, 2},    // 10 px from site 2, 60 from site 1
        {900, 200, -1},   // far from every available mark
    };
    for (const Case& c : cases)
        EXPECT_EQ(marks.FindMarkAt(c.x, c.y), c.site) << c.x << ", " << c.y;
    // Half way between 1 and 2 with both within reach: the first site wins the tie.
    scene.markX[2] = 160.0f;
    // Site 1 is at 150 and site 2 now at 160, so both squared distances are 25. A later site must
    // be strictly nearer to replace an earlier one.
    EXPECT_EQ(marks.FindMarkAt(155, 200), 1);
}

TEST(CMyrmecolMarks, WorksWithoutSceneOrGame)
{
    CMyrmecolMarks marks;
    marks.PrepareMyrmecolPhase();
    marks.UpdateMyrmecolMarks(-100, true);
    // The masks follow the win even though nobody is there to be told about it.
    EXPECT_EQ(AvailableSites(marks), (std::vector<int>{1, 2}));
    // Sites 1 and 2 are available, but without a scene there is nothing to measure distances with.
    EXPECT_EQ(marks.FindMarkAt(0, 0), -1);
}
