/*
 * Runs the computer's side of the strategic game: it deals areas and resources at the start,
 * brings the hostile powers into play and lets the mutant threat grow by the hour. AttachGlobe has
 * to come first, since areas and world queries are reached through its two pointers. StartGame
 * then deals owners, spreads them, deals resources and rebuilds the mutant totals, in that order.
 * SetAreaOwner keeps the powers' area lists, the owner codes and the mutant influence in step when
 * an area changes hands. Random choices go through Draw, and time spans are measured with
 * bookmarks whose numbers outlive the removal of older ones.
 */
#include "game/strat/missions/StrategicAI.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/geosphere/SubTerritory.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/core/StratServices.h"

#include <algorithm>
#include <cmath>

int StrategicAI::Draw(int n)
{
    const int result = CStratGame::Random(n);
    // The trace holds pairs, the bound and then the result, in the order of the draws.
    if (m_drawTrace) {
        m_drawTrace->push_back(n);
        m_drawTrace->push_back(result);
    }
    return result;
}

void StrategicAI::AttachGlobe(CGeoAreas* areas, IStrategicAIWorld* world)
{
    m_areas = areas;
    m_world = world;
    player.Attach(areas, world);
    cultists.Attach(areas, world);
    starghosts.Attach(areas, world);
}

SubTerritory* StrategicAI::Area(int area) const
{
    return m_areas ? m_areas->GetArea(area) : nullptr;
}

float StrategicAI::CurrentDays() const
{
    // The factor is 1/86400, seconds to days: 43200 seconds give 0.5.
    return m_game ? float(m_game->time.time) * 0.000011574074f : 0.0f;
}

bool StrategicAI::Chance(float base, float value, float exponent)
{
    // r is the odds, turned into a probability below. A value equal to the base gives r = 1 and a
    // chance of one half; twice the base with exponent 2 gives r = 4 and 0.8.
    const double r = std::pow(double(value) / double(base), double(exponent));
    // A zero base makes r infinite or undefined: the comparison below is then false.
    return Draw(10000) * 0.0001 < r / (1.0 + r);
}

int StrategicAI::AddBookmark()
{
    timeBookmarks.push_back(CurrentDays());
    // A mark is its position plus the number of entries already removed from the front, so it
    // stays the same when older ones go. With a shift of 2 and three entries, the newest mark is
    // 4.
    return bookmarkShift + int(timeBookmarks.size()) - 1;
}

float StrategicAI::DaysSince(int mark) const
{
    // Taken in 64 bits so that the subtraction cannot overflow for an extreme mark.
    const int64_t index = int64_t(mark) - bookmarkShift;
    if (index < 0 || index >= int64_t(timeBookmarks.size()))
        return 0.0f;
    return CurrentDays() - timeBookmarks[size_t(index)];
}

void StrategicAI::DropBookmark(int mark)
{
    const int64_t index = int64_t(mark) - bookmarkShift;
    if (index < 0 || index >= int64_t(timeBookmarks.size()))
        return;
    // Erasing from the middle would move the later entries and break their marks, so the slot is
    // only tagged with -1 until it reaches the front.
    if (index > 0) {
        timeBookmarks[size_t(index)] = -1.0f;
        return;
    }
    timeBookmarks.erase(timeBookmarks.begin());
    ++bookmarkShift;
    // Clears the tagged slots that have now come to the front. From {3, -1, 5} with shift 0,
    // dropping mark 0 leaves {5} with shift 2, and mark 2 still finds the 5.
    while (!timeBookmarks.empty() && timeBookmarks.front() == -1.0f) {
        timeBookmarks.erase(timeBookmarks.begin());
        ++bookmarkShift;
    }
}

void StrategicAI::StartWargots()
{
    wargotsOn = true;
    // The old mark goes before the new one is added, so calling this again restarts the count of
    // days.
    DropBookmark(lastWargotMissionTimeBookmark);
    lastWargotMissionTimeBookmark = AddBookmark();
}

void StrategicAI::StopWargots()
{
    wargotsOn = false;
    DropBookmark(lastWargotMissionTimeBookmark);
    lastWargotMissionTimeBookmark = 0;
}

Player* StrategicAI::PowerOf(int owner)
{
    switch (owner) {
    case AREA_CULTISTS:
        return &cultists;
    case AREA_STARGHOSTS:
        return &starghosts;
    case AREA_PLAYER:
        return &player;
    // Human, cyborg, psionic and mutant areas have no Player object behind them, so SetAreaOwner
    // has no list to update for them.
    default:
        return nullptr;
    }
}

void StrategicAI::SetAreaOwner(int area, int owner)
{
    SubTerritory* territory = Area(area);
    if (!territory || territory->areaeOwner == owner)
        return;
    if (Player* old = PowerOf(territory->areaeOwner))
        old->LoseArea(area);
    if (Player* power = PowerOf(owner))
        power->TakeArea(area, true);
    // Has to be read before SetOwnerCode overwrites the owner.
    const bool wasMutant = territory->areaeOwner == AREA_MUTANTS;
    territory->SetOwnerCode(owner);
    // An area that falls to the mutants or is taken from them changes its own influence and its
    // neighbours'. Keeping them current here makes the values a save holds the ones a load derives
    // again, so a loaded game goes on as the saved one would have.
    if (wasMutant != (owner == AREA_MUTANTS)) {
        // Exactly one of the old and new owners is the mutants here, so the count moves by one.
        // The updates below count neighbours by owner code and so need the new code in place.
        mutantAreasCount += wasMutant ? -1 : 1;
        UpdateMutantInfluence(area);
        for (const AreaNeighbour& neighbour : territory->neighbours)
            UpdateMutantInfluence(neighbour.area);
    }
}

int StrategicAI::OwnedNeighbours(int area, int owner) const
{
    const SubTerritory* territory = Area(area);
    if (!territory)
        return 0;
    int count = 0;
    for (const AreaNeighbour& neighbour : territory->neighbours)
        if (const SubTerritory* next = Area(neighbour.area); next && next->areaeOwner == owner)
            ++count;
    return count;
}

int StrategicAI::NeighbourCount(int area, int owner) const
{
    const SubTerritory* territory = Area(area);
    const int count = OwnedNeighbours(area, owner);
    // Counts only for an area with a base that belongs neither to the asked owner nor to the
    // Starghosts; otherwise the result is 0 however many neighbours there are.
    if (!territory || count < 1 || territory->baseIndex < 0 || territory->areaeOwner == owner ||
        territory->areaeOwner == AREA_STARGHOSTS)
        return 0;
    return count;
}

int StrategicAI::PickArea(int low, int high, int excludedOwner)
{
    if (!m_areas)
        return -1;
    std::vector<int> candidates;
    for (size_t a = 0; a < m_areas->size(); ++a) {
        const SubTerritory& territory = (*m_areas)[a];
        // Both distance limits are inclusive.
        if (territory.capital && territory.pmd >= low && territory.pmd <= high && territory.areaeOwner != excludedOwner)
            candidates.push_back(int(a));
    }
    // Nothing is drawn when no area fits, so an empty choice uses up no random number.
    return candidates.empty() ? -1 : candidates[size_t(Draw(int(candidates.size())))];
}

int StrategicAI::PickCultistArea()
{
    if (!m_areas)
        return -1;
    std::vector<int> candidates;
    for (size_t a = 0; a < m_areas->size(); ++a)
        if ((*m_areas)[a].capital && (*m_areas)[a].areaeOwner == AREA_CULTISTS)
            candidates.push_back(int(a));
    return candidates.empty() ? -1 : candidates[size_t(Draw(int(candidates.size())))];
}

int StrategicAI::PickReticulanShipArea()
{
    if (!m_areas)
        return -1;
    std::vector<int> candidates;
    for (size_t a = 0; a < m_areas->size(); ++a) {
        const SubTerritory& territory = (*m_areas)[a];
        const int owner = territory.areaeOwner;
        if (territory.baseIndex >= 0 && (territory.IsFactionArea() || owner == AREA_MUTANTS))
            candidates.push_back(int(a));
    }
    // Second choice, used only if no faction or mutant area has a base: the player's areas with
    // one, but not capitals.
    if (candidates.empty())
        for (size_t a = 0; a < m_areas->size(); ++a) {
            const SubTerritory& territory = (*m_areas)[a];
            if (territory.baseIndex >= 0 && territory.areaeOwner == AREA_PLAYER && !territory.capital)
                candidates.push_back(int(a));
        }
    return candidates.empty() ? -1 : candidates[size_t(Draw(int(candidates.size())))];
}

int StrategicAI::PickPlayerArea()
{
    if (!m_areas)
        return -1;
    std::vector<int> candidates;
    for (size_t a = 0; a < m_areas->size(); ++a)
        if ((*m_areas)[a].areaeOwner == AREA_PLAYER)
            candidates.push_back(int(a));
    return candidates.empty() ? -1 : candidates[size_t(Draw(int(candidates.size())))];
}

int StrategicAI::MaxPmd(bool capitalsOnly) const
{
    if (!capitalsOnly || !m_areas)
        return 0;
    int largest = 0;
    for (const SubTerritory& territory : *m_areas)
        if (territory.capital && territory.pmd > largest)
            largest = territory.pmd;
    return largest;
}

int StrategicAI::CountryBase(int area) const
{
    const SubTerritory* territory = Area(area);
    if (!territory)
        return -1;
    // A capital answers for itself; any other area goes by the base of its country's capital.
    if (territory->capital)
        return territory->baseIndex;
    const SubTerritory* capital = m_world ? Area(m_world->CapitalOf(area)) : nullptr;
    return capital ? capital->baseIndex : -1;
}

int StrategicAI::CountryBaseDefence(int area) const
{
    const int base = CountryBase(area);
    // -1 means no base, and a negative defence is raised to 0, so callers get 0 for both.
    return base >= 0 && m_world ? std::max(0, m_world->BaseDefence(base)) : 0;
}

int StrategicAI::CountryBaseKnowledge(int area) const
{
    const int base = CountryBase(area);
    return base >= 0 && m_world ? std::max(0, m_world->BaseKnowledge(base)) : 0;
}

int StrategicAI::AreaGeoPoint(int area) const
{
    const SubTerritory* territory = Area(area);
    if (!territory || territory->baseIndex < 0 || !m_world)
        return -1;
    return m_world->BaseGeoPoint(territory->baseIndex);
}

void StrategicAI::UpdateMutantInfluence(int area)
{
    SubTerritory* territory = Area(area);
    if (!territory)
        return;
    int influence = OwnedNeighbours(area, AREA_MUTANTS);
    // A mutant area counts at least 5 itself: with two mutant neighbours it has 5, with six it has
    // 6. An area of another owner with two has 2.
    if (territory->areaeOwner == AREA_MUTANTS && influence < 5)
        influence = 5;
    const int before = territory->mutantInfluence;
    territory->SetMutantInfluence(influence);
    // Adding only the difference keeps the total equal to the sum over the areas, provided it was
    // equal before.
    globalMutantInfluence += influence - before;
}

void StrategicAI::RecomputeMutantInfluence()
{
    if (!m_areas)
        return;
    // Both totals are rebuilt from the areas rather than added to: a loaded game holds the totals
    // but not the areas' values, and the count would otherwise grow at every recomputation.
    mutantAreasCount = 0;
    globalMutantInfluence = 0;
    for (SubTerritory& territory : *m_areas)
        territory.mutantInfluence = 0;   // the threat stays: only a recomputed 0 clears it
    // With the total and the areas' values at 0, each update adds an area's full influence. Only
    // owner codes are read, so the order of the areas does not matter.
    for (size_t a = 0; a < m_areas->size(); ++a) {
        UpdateMutantInfluence(int(a));
        if ((*m_areas)[a].areaeOwner == AREA_MUTANTS)
            ++mutantAreasCount;
    }
}

void StrategicAI::GrowMutantThreat()
{
    // From 0.5 to 1.49. Drawn before the exit below, so each call uses one random number even
    // while there is no mutant influence to divide by.
    const double spread = Draw(100) * 0.01 + 0.5;
    if (!m_areas || globalMutantInfluence == 0)
        return;
    // Growth rises with the logarithm of the area count: one area gives 1, ten give about 3.3.
    // Zero is kept away from the logarithm.
    const double logarithm = mutantAreasCount > 0 ? std::log(double(mutantAreasCount)) + 1.0 : 0.0;
    const double x = spread * logarithm * 10.0;
    // Each area gets its share of x by influence. With spread 1, one mutant area and a total of
    // 20, x is 10 and an area of influence 5 grows by 2.5.
    for (SubTerritory& territory : *m_areas)
        territory.GrowMutantThreat(float(territory.mutantInfluence * x / globalMutantInfluence));
}

void StrategicAI::AfterLoad(int context)
{
    if (context != 2)
        return;
    // The lists come first, as the influence is counted by walking them.
    if (m_world)
        m_world->BuildNeighbourLists();
    // The areas' influences are dealt when the game starts (StartGame): a game saved before that,
    // in the opening mission, keeps its areas as they were saved.
    if (mainAreaId >= 0)
        RecomputeMutantInfluence();
}

void StrategicAI::HourlyUpdate()
{
    // Cultists without a capital area come back with an even chance each hour. The force flag is
    // needed because cultistsOn is still set, and the draw is made only when the first two
    // conditions hold.
    if (cultistsOn && !cultists.OwnsCapitalArea() && Draw(2) == 0)
        StartCultists(true);
    GrowMutantThreat();
    MissionWave();
}

void StrategicAI::StartCultists(bool force)
{
    if (cultistsOn && !force)
        return;
    cultistsOn = true;
    if (m_world)
        m_world->SetDiplomacyRelation(AREA_CULTISTS, true);
    // Three to five capitals are wanted.
    const int n = Draw(3);
    int wanted = n + 3;
    const int steps = MaxPmd(true) - 4;
    int taken = 0;
    // Ring by ring outwards; once the capitals still wanted are as many as the rings left, a
    // player's or cultist capital is taken too.
    for (int i = 2, left = steps; i - 2 < steps && taken < n + 3; ++i, --left) {
        // Each ring is a window of four distances, so neighbouring rings overlap. A ring without a
        // capital is passed over but still uses up a step.
        const int area = PickArea(i, i + 3, 0);
        if (area < 0)
            continue;
        const int owner = Area(area)->areaeOwner;
        // With a largest distance of 12 there are 8 steps. If 3 capitals are wanted and none is
        // taken yet, a player's or cultist one is accepted from i = 7 on, where 3 rings are left.
        if ((owner != AREA_PLAYER && owner != AREA_CULTISTS) || wanted >= left) {
            SetAreaOwner(area, AREA_CULTISTS);
            // A capital the cultists already hold counts as well, although SetAreaOwner leaves it
            // unchanged.
            --wanted;
            ++taken;
        }
    }
    DropBookmark(lastCultistMissionTimeBookmark);
    lastCultistMissionTimeBookmark = AddBookmark();
}

void StrategicAI::StartStarghosts()
{
    if (!starghostsOn) {
        starghostsOn = true;
        // Only the first start takes an area; a later call just sets a new bookmark. If no capital
        // lies at distance 6 or 7, the power starts without one.
        const int area = PickArea(6, 7, 0);
        if (area >= 0)
            SetAreaOwner(area, AREA_STARGHOSTS);
    }
    lastStarghostMissionTimeBookmark = AddBookmark();
}

void StrategicAI::StartGame(int mainArea)
{
    mainAreaId = mainArea;
    DropBookmark(lastMissionTimeBookmark);
    lastMissionTimeBookmark = AddBookmark();
    if (m_world) {
        // SetAreaOwner walks the neighbour lists during the deal, so they must exist before
        // DealOwners.
        m_world->BuildNeighbourLists();
        m_world->ComputeDistances(mainArea);
    }
    if (!m_areas)
        return;
    DealOwners();
    // Copies the capitals' owners, so it needs the finished deal; DealResources in turn looks at
    // the owners of both steps.
    SpreadOwners();
    DealResources();
    RecomputeMutantInfluence();
    if (m_world)
        m_world->CreateBaseMarks();
}

void StrategicAI::DealOwners()
{
    const int england = m_areas->FindByTextId("England_0");
    const int france = m_areas->FindByTextId("France_0");
    SetAreaOwner(mainAreaId, AREA_HUMAN);
    SetAreaOwner(england, AREA_PSIONIC);
    SetAreaOwner(france, AREA_CYBORG);

    std::vector<int> candidates;
    int histogram[5] = {0, 0, 0, 0, 0};
    for (size_t a = 0; a < m_areas->size(); ++a) {
        const SubTerritory& territory = (*m_areas)[a];
        const int area = int(a);
        // The three home areas already have their owners and stay out of the draw.
        if (!territory.capital || area == mainAreaId || area == england || area == france)
            continue;
        candidates.push_back(area);
        if (territory.pmd >= 0 && territory.pmd < 5)
            ++histogram[territory.pmd];
    }
    // The near distance: the smallest one within which at least two capitals lie.
    int nearDistance = 0;
    for (int d = 1, count = 0; d < 5; ++d) {
        // With one capital at distance 1 and two at distance 3, the count goes 1, 1, 3 and the
        // near distance is 3. If fewer than two lie within 4 it stays 0.
        count += histogram[d];
        if (count >= 2) {
            nearDistance = d;
            break;
        }
    }

    // Goes 1, 3, 7: the first near capital drawn becomes cyborg, the second psionic, and from 7 on
    // near ones are dealt like the far ones.
    int nearStep = 1;
    // Of the 28 far shares 15 are human, 9 cyborg and the remaining 4 psionic. The two near
    // capitals are not taken from them.
    int quota1 = 15;
    int quota2 = 9;
    int remaining = 28;
    // A world with fewer capitals ends the deal when they run out.
    while (remaining > 0 && !candidates.empty()) {
        const int pick = Draw(int(candidates.size()));
        const int area = candidates[size_t(pick)];
        candidates.erase(candidates.begin() + pick);
        if ((*m_areas)[size_t(area)].pmd > nearDistance || nearStep > 6) {
            // Works like drawing from a bag without putting back: the quotas shrink with the
            // remaining count, so a full deal hits the numbers exactly. On the first draw 0 to 14
            // is human, 15 to 23 cyborg and 24 to 27 psionic.
            const int c = Draw(remaining);
            int owner = AREA_PSIONIC;
            if (c < quota1) {
                owner = AREA_HUMAN;
                --quota1;
            } else if (c < quota1 + quota2) {
                owner = AREA_CYBORG;
                --quota2;
            }
            SetAreaOwner(area, owner);
            --remaining;
        } else if (nearStep > 1) {
            SetAreaOwner(area, AREA_PSIONIC);
            nearStep += 4;
        } else {
            SetAreaOwner(area, AREA_CYBORG);
            nearStep += 2;
        }
    }
}

void StrategicAI::SpreadOwners()
{
    for (size_t a = 0; a < m_areas->size(); ++a) {
        const SubTerritory& territory = (*m_areas)[a];
        if (territory.capital || territory.IsFactionArea())
            continue;
        // 0 to 33 are 34 of the 100 values, so about two thirds of these areas follow their
        // capital.
        if (Draw(100) <= 33)
            continue;
        const SubTerritory* capital = m_world ? Area(m_world->CapitalOf(int(a))) : nullptr;
        if (capital && capital->areaeOwner != AREA_MUTANTS)
            SetAreaOwner(int(a), capital->areaeOwner);
    }
}

void StrategicAI::DealResources()
{
    std::vector<int> sites;
    for (size_t a = 0; a < m_areas->size(); ++a)
        if (!(*m_areas)[a].capital && (*m_areas)[a].baseIndex >= 0)
            sites.push_back(int(a));
    if (sites.empty())
        return;

    static const char* const MINING[] = {"Newbie Mining", "Soldier Mining", "Veteran Mining", "Superhero Mining"};
    const int difficulty = IStratServices::Get().GetDifficulty();
    float yield = 0.0f;
    // Without the configuration a difficulty of 0 to 3 leaves amounts unscaled; any other gives
    // the factor 0 and so empty deposits.
    float factor = difficulty >= 0 && difficulty <= 3 ? 1.0f : 0.0f;
    float total = 0.0f;
    if (g_GameConfigDB) {
        const CConstantTable& constants = g_GameConfigDB->constantTable;
        yield = constants.GetValue("Basic resource yield");
        total = constants.GetValue("Total resources");
        if (difficulty >= 0 && difficulty <= 3)
            factor = constants.GetValue(MINING[difficulty]);
    }
    // The yield loses its fraction before it is scaled, and the product loses its own again.
    const int yieldValue = int(int(yield) * factor);
    const int totalValue = int(total);
    // Pots by resource type 1, 2, 3: the permanent kind, then the temporary one.
    int pots[2][3] = {{int(totalValue * 1.5), totalValue, int(totalValue * 0.5)},
                      {int(totalValue * 1.5), totalValue, int(totalValue * 0.5)}};
    const int kinds[2] = {SubTerritory::PERMANENT, SubTerritory::TEMPORARY};
    const float scales[2] = {1.0f, 5.0f};
    int64_t leftOver = 0;
    for (int k = 0; k < 2; ++k) {
        int* pot = pots[k];
        int64_t left = int64_t(pot[0]) + pot[1] + pot[2];
        // The average per site, five times as large for the temporary kind, which therefore
        // reaches only about a fifth of the sites. A total of 1000 makes 3000 per kind; over 30
        // sites the shares are 100 and 500.
        const float share = float(left) / float(sites.size()) * scales[k];
        std::vector<int> candidates = sites;
        while (!candidates.empty() && left >= 1) {
            const int pick = Draw(int(candidates.size()));
            const int area = candidates[size_t(pick)];
            candidates.erase(candidates.begin() + pick);
            SubTerritory& territory = (*m_areas)[size_t(area)];
            int chosen = -1;
            // A faction area gets its own resource while that pot holds more than a share. Owner
            // codes 1 to 3 match pots 0 to 2, so the faction test must come before the index.
            if (kinds[k] == SubTerritory::PERMANENT && territory.IsFactionArea() &&
                int(share) < pot[territory.areaeOwner - 1])
                chosen = territory.areaeOwner - 1;
            if (chosen < 0) {
                // Fuller pots are likelier: with 1500, 1000 and 500 left, a draw of 1600 passes
                // the first sum and falls below the second, 2500, so the middle pot is chosen.
                const int t = Draw(int(std::min<int64_t>(left, INT32_MAX)));
                int64_t running = 0;
                for (int p = 0; p < 3 && chosen < 0; ++p) {
                    running += pot[p];
                    if (running > t)
                        chosen = p;
                }
                if (chosen < 0)
                    chosen = 2;
            }
            // Varies the share between 0.8 and just under 1.2. The same f also scales the yield of
            // a permanent site, so a rich site is a fast one too.
            const float f = 0.8f + Draw(1000) * 0.001f * 0.4f;
            // Capped at the pot, which therefore cannot go below 0.
            const int amount = std::min(int(f * share), pot[chosen]);
            territory.SetResource(kinds[k], chosen + 1, int(amount * factor));
            if (kinds[k] == SubTerritory::PERMANENT)
                territory.resourceYield = int(yieldValue * f);
            // The pot is charged the amount before the difficulty factor, so the factor changes
            // how much a site holds but not how many sites are served.
            pot[chosen] -= amount;
            left -= amount;
        }
        // What is still in the pots once the sites have run out; both kinds add up here.
        if (left >= 1)
            leftOver += left;
    }
    const int middle = m_areas->FindByTextId("Middle Europe_20");
    // The rest goes to this one area as permanent resource, and only if it already has some;
    // otherwise it is dropped.
    if (leftOver > 0 && middle >= 0 && (*m_areas)[size_t(middle)].HasResource(SubTerritory::PERMANENT))
        (*m_areas)[size_t(middle)].AddResource(SubTerritory::PERMANENT, int(std::min<int64_t>(leftOver, INT32_MAX)));
}

void StrategicAI::GiveMiddleEurope(bool won)
{
    // A lost battle ends the game, and none of the steps below are taken.
    if (!won) {
        if (m_game)
            m_game->GameOver();
        return;
    }
    if (const SubTerritory* main = Area(mainAreaId))
        player.SetMainBase(main->text_id.c_str());
    if (m_world)
        m_world->SelectArea(player.mainAreaId);
    const int area = m_areas ? m_areas->FindByTextId("Middle Europe_20") : -1;
    SubTerritory* territory = Area(area);
    // Leaving an area the player already owns keeps TakeArea from running for it a second time.
    if (!territory || territory->areaeOwner == AREA_PLAYER)
        return;
    if (territory->areaeOwner == AREA_CULTISTS)
        cultists.LoseArea(area);
    else if (territory->areaeOwner == AREA_STARGHOSTS)
        starghosts.LoseArea(area);
    player.TakeArea(area, true);
    territory->SetOwnerCode(AREA_PLAYER);
}
