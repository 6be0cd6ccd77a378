#include "game/globe/world/CMyrmecolMarks.h"

#include <initializer_list>

namespace {

constexpr uint32_t SITE_BITS = (1u << CMyrmecolMarks::SITE_COUNT) - 1;   // bits 0..16
constexpr int ORGAN_BIT_BASE = 17;                                        // organ n is bit 17 + n
constexpr uint32_t ORGAN_BITS = 7u << 18;                                 // bits 18, 19, 20
constexpr uint32_t STEP_BITS = 3u << 18;                                  // steps 1 and 2

constexpr int SITE_ORGANS[CMyrmecolMarks::SITE_COUNT] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 2, 0, 1, 2, 0, 1,
};

constexpr uint32_t Bits(std::initializer_list<int> sites)
{
    uint32_t mask = 0;
    for (int site : sites)
        mask |= 1u << site;
    return mask;
}

// The sites each won site opens: the body's adjacency. Site 7 has no neighbours.
constexpr uint32_t OPENS[CMyrmecolMarks::SITE_COUNT] = {
    Bits({1, 2}),
    Bits({0, 2, 4, 5}),
    Bits({0, 1, 3, 4}),
    Bits({2, 4, 8, 9, 13}),
    Bits({1, 2, 3, 5, 6}),
    Bits({1, 4, 6, 11}),
    Bits({4, 5, 11, 12}),
    0,
    Bits({3, 9, 10, 13}),
    Bits({3, 8, 10}),
    Bits({8, 9, 13, 16}),
    Bits({5, 6, 12, 14}),
    Bits({6, 11, 14, 15}),
    Bits({3, 8, 10, 15, 16}),
    Bits({11, 12, 15}),
    Bits({12, 13, 14, 16}),
    Bits({10, 13, 15}),
};

// Missions are created in this order: the plain sites, then the thread sites beside organs.
constexpr int PLAIN_SITES[] = {0, 1, 2, 3, 4, 5, 6, 8, 12, 15};
constexpr int THREAD_SITES[] = {9, 11, 13, 10, 14, 16};

// Marks are shown in this order: the plain sites, then the thread sites organ by organ.
constexpr int SHOW_ORDER[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 15, 9, 10, 11, 14, 13, 16};

bool ValidSite(int site) { return site >= 0 && site < CMyrmecolMarks::SITE_COUNT; }

}  // namespace

int CMyrmecolMarks::OrganOfSite(int site)
{
    return ValidSite(site) ? SITE_ORGANS[site] : 0;
}

bool CMyrmecolMarks::WinOpens(int won, int site)
{
    return ValidSite(won) && ValidSite(site) && (OPENS[won] & (1u << site)) != 0;
}

int CMyrmecolMarks::SiteOfLocation(int locationId)
{
    // Widened so that the most negative int cannot overflow on negation.
    const int64_t site = -static_cast<int64_t>(locationId) + LOCATION_BASE;
    return site >= 0 && site < SITE_COUNT ? static_cast<int>(site) : -1;
}

void CMyrmecolMarks::PrepareMyrmecolPhase()
{
    if (m_prepared)
        return;
    if (m_game) {
        for (int site : PLAIN_SITES)
            m_game->CreateMyrmecolMission(LOCATION_BASE - site, ORIGIN_MYRMECOL);
        for (int site : THREAD_SITES)
            m_game->CreateMyrmecolMission(LOCATION_BASE - site, ORIGIN_MYRMECOL_THREAD);
    }
    m_resolved &= ~ORGAN_BITS;
    m_available = (m_available & ~((SITE_BITS & ~1u) | STEP_BITS)) | 1u;
    m_prepared = true;
}

bool CMyrmecolMarks::IsStepDone(int step) const
{
    const unsigned shift = static_cast<unsigned>(step + 17) & 31u;
    return (m_available & (1u << shift)) != 0;
}

void CMyrmecolMarks::SetStepDone(int step, bool on)
{
    const unsigned shift = static_cast<unsigned>(step + 17) & 31u;
    if (on)
        m_available |= 1u << shift;
    else
        m_available &= ~(1u << shift);
}

bool CMyrmecolMarks::AllOrgansDestroyed() const
{
    return (m_resolved & ORGAN_BITS) == ORGAN_BITS;
}

bool CMyrmecolMarks::IsSiteAvailable(int site) const
{
    return ValidSite(site) && (m_available & (1u << site)) != 0;
}

bool CMyrmecolMarks::IsSiteResolved(int site) const
{
    return ValidSite(site) && (m_resolved & (1u << site)) != 0;
}

bool CMyrmecolMarks::IsOrganAlive(int organ) const
{
    if (organ < 1 || organ > ORGAN_COUNT)
        return true;
    return (m_resolved & (1u << (ORGAN_BIT_BASE + organ))) == 0;
}

void CMyrmecolMarks::SetMasks(uint32_t available, uint32_t resolved)
{
    m_available = available;
    m_resolved = resolved;
}

void CMyrmecolMarks::UpdateMyrmecolMarks(int locationId, bool playerVictory)
{
    if (playerVictory) {
        if (m_game)
            m_game->OnMyrmecolMissionWon(locationId);
        // A locationId that names no site would shift past the site bits (or by a negative
        // count): it marks nothing and opens nothing.
        const int won = SiteOfLocation(locationId);
        if (won >= 0) {
            m_resolved |= 1u << won;
            if (SITE_ORGANS[won] != 0)
                m_resolved |= 1u << (ORGAN_BIT_BASE + SITE_ORGANS[won]);
        }
        for (int site = 0; site < SITE_COUNT; ++site) {
            const int organ = SITE_ORGANS[site];
            if (organ != 0 && !IsOrganAlive(organ))
                m_resolved |= 1u << site;
            else if (WinOpens(won, site))
                m_available |= 1u << site;
        }
        m_available &= ~(m_resolved & SITE_BITS);
    }
    RefreshMyrmecolMarks();
}

void CMyrmecolMarks::ResolveAllMarks()
{
    m_resolved |= SITE_BITS;
    m_available &= ~SITE_BITS;
    RefreshMyrmecolMarks();
}

void CMyrmecolMarks::RefreshMyrmecolMarks()
{
    if (!m_scene)
        return;
    for (int organ = 1; organ <= ORGAN_COUNT; ++organ)
        m_scene->SetOrgan(organ, IsOrganAlive(organ));
    // A thread site's second mark stands while the site is not available and its organ lives;
    // the scene decides from `shown` which of the two it draws.
    for (int site : SHOW_ORDER)
        m_scene->ShowMark(site, IsSiteAvailable(site),
                          SITE_ORGANS[site] != 0 && IsOrganAlive(SITE_ORGANS[site]));
}

int CMyrmecolMarks::FindMarkAt(float x, float y)
{
    if (!m_scene)
        return -1;
    int best = -1;
    float bestDistance = 0.0f;
    for (int site = 0; site < SITE_COUNT; ++site) {
        if (!IsSiteAvailable(site))
            continue;
        const float distance = m_scene->MarkScreenDistanceSq(site, x, y);
        if (best < 0 || distance < bestDistance) {
            best = site;
            bestDistance = distance;
        }
    }
    if (best < 0 || !(bestDistance <= MAX_PICK_DISTANCE_SQ))
        return -1;
    return best;
}
