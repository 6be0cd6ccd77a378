/*
 * Checks single trainings and a character's list of them. A training runs from its start through
 * hours of progress to the next level, with durations, abilities and requirements looked up in
 * database tables by training type and level. The list holds types 1 to 12 in order, so index 3 is
 * type 4. It decides what may start, which training is current and which one is raised to grant an
 * ability. Hours trained are booked in the stats of the owning character.
 */
#include "game/strat/people/CUnitTraining.h"

#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CUnitTrainings.h"
#include "tests/game/strat/UnitTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using unittest::Text;

namespace {

struct TrainingWorld
{
    unittest::Services services;
    unittest::Database database;

    TrainingWorld()
    {
        services.texts["TeamManagementWnd/ID_DISABILITY_TIME"] = u"%d day(s) %d hour(s)";
        // Training 4 gives abilities 20, 21 and 22 at levels 1, 2 and 3, and training 5 gives 22
        // at level 2. Durations are in days, and training 4 has none for level 3.
        database.AddTrainAbil(4, 1, 20);
        database.AddTrainAbil(4, 2, 21);
        database.AddTrainAbil(4, 3, 22);
        database.AddTrainAbil(5, 2, 22);
        database.AddTrainLevel(4, 1, 1.25f);
        database.AddTrainLevel(4, 2, 2.0f);
        CTrainingRecord scout;
        scout.trainingKind = 4;
        scout.name = "Scout";
        scout.nameText.SetText(olk::CWString(u"Scout training"));
        database.db().trainingTable.Records().push_back(scout);
    }
};

CUnitTraining Training(int type, int level)
{
    CUnitTraining training;
    training.type = type;
    training.level = level;
    return training;
}

int CountOf(const std::u16string& text, const std::u16string& piece)
{
    int count = 0;
    // The search goes on one place after each hit, which counts right for the pieces used here
    // because they can't overlap themselves.
    for (size_t at = text.find(piece); at != std::u16string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

}   // namespace

TEST(CUnitTraining, TimeTextShowsDaysAndHours)
{
    TrainingWorld world;
    CUnitTraining training = Training(4, 0);
    training.timeToImprove = 30;
    EXPECT_EQ(Text(training.GetTimeText()), u"1 day(s) 6 hour(s)");
}

TEST(CUnitTraining, AdvanceReachesTheLevelAndCountsOnlyTheHoursLeft)
{
    TrainingWorld world;
    CCharacter character;
    CUnitTraining& training = character.trainings.trainings[3];
    ASSERT_EQ(training.type, 4);
    training.StartImproving();
    EXPECT_EQ(training.totalTimeToImprove, 30);   // 1.25 days
    EXPECT_TRUE(character.trainings.IsTraining());
    EXPECT_EQ(character.trainings.GetCurrentTraining(), &training);

    EXPECT_FALSE(training.Advance(12));
    // 12 of 30 hours are done, which is 40 percent, and 18 remain.
    EXPECT_EQ(training.GetProgressPercent(), 40);
    training.paused = true;
    EXPECT_TRUE(training.IsImprovingPaused());
    EXPECT_FALSE(character.trainings.IsTraining());
    EXPECT_FALSE(training.Advance(50));   // paused: nothing moves
    EXPECT_EQ(training.timeToImprove, 18);
    training.Unpause();
    // 40 hours are offered but 18 remain, so the level is reached and the stats get 12 + 18 = 30.
    EXPECT_TRUE(training.Advance(40));
    EXPECT_EQ(training.level, 1);
    EXPECT_FALSE(training.IsImproving());
    EXPECT_EQ(character.stats.hoursOfTrainings, 30);

    training.ResetImproveTime();
    // The level is now 1, so the time is that of level 2: 2 days, or 48 hours. Setting the time
    // doesn't start the training. Where no row exists, a single day is used.
    EXPECT_EQ(training.timeToImprove, 48);
    EXPECT_FALSE(training.IsImproving());
    training.level = 2;
    training.ResetImproveTime();
    EXPECT_EQ(training.timeToImprove, 24);   // no row for level 3
}

TEST(CUnitTraining, ProgressWithoutATotalIsComplete)
{
    CUnitTraining training;
    // A total of zero or less can't serve as a divisor, so it counts as complete. With 5 of 20
    // hours left the result is 75.
    EXPECT_EQ(training.GetProgressPercent(), 100);
    training.timeToImprove = 5;
    training.totalTimeToImprove = -3;
    EXPECT_EQ(training.GetProgressPercent(), 100);
    training.totalTimeToImprove = 20;
    EXPECT_EQ(training.GetProgressPercent(), 75);
}

TEST(CUnitTraining, LevelStopsAtThree)
{
    CUnitTraining training = Training(4, 1);
    training.improving = true;
    // Raising the level also ends the improvement, and at 3 a further call changes nothing.
    training.RaiseLevel();
    EXPECT_EQ(training.level, 2);
    EXPECT_FALSE(training.improving);
    training.RaiseLevel();
    training.RaiseLevel();
    EXPECT_EQ(training.level, 3);
}

TEST(CUnitTraining, AbilitiesFromTheTable)
{
    TrainingWorld world;
    const CUnitTraining training = Training(4, 2);
    // GrantsAbilityAtLevel asks for exactly the level given, whatever level the training has,
    // while GrantsAbility takes in the levels up to the current one.
    EXPECT_TRUE(training.GrantsAbilityAtLevel(3, 22));
    EXPECT_FALSE(training.GrantsAbilityAtLevel(2, 22));
    EXPECT_TRUE(training.GrantsAbility(20));
    EXPECT_TRUE(training.GrantsAbility(21));
    EXPECT_FALSE(training.GrantsAbility(22));   // only at level 3
    EXPECT_FALSE(Training(4, 0).GrantsAbility(20));
}

TEST(CUnitTraining, DescriptionHoldsOneTextPerLevel)
{
    TrainingWorld world;
    const CUnitTraining training = Training(4, 2);
    // Level 2 yields one tip for level 1 and one for level 2, so there are 2 x 4 = 8 breaks and
    // the name appears twice. Level 0 yields no tip.
    const std::u16string description = Text(training.GetDescription());
    // Each level's tip holds three breaks of its own and ends in one more.
    EXPECT_EQ(CountOf(description, u"<BR>"), 8);
    EXPECT_EQ(CountOf(description, u"Scout training"), 2);
    EXPECT_EQ(description.substr(description.size() - 4), u"<BR>");
    EXPECT_EQ(Text(training.GetName()), u"Scout training");
    EXPECT_TRUE(Text(Training(4, 0).GetDescription()).empty());
}

TEST(CUnitTraining, RaceTrainingsStartAtLevelOne)
{
    struct Case { int race; int type; int before; int after; };
    // Type 12 belongs to race 3 and type 11 to race 2. SetCharacter lifts that training to at
    // least 1, even from -2, and leaves a higher level alone. The other pairings keep their level.
    const Case cases[] = {{3, 12, 0, 1}, {3, 12, -2, 1}, {3, 12, 2, 2}, {2, 11, 0, 1},
                          {2, 12, 0, 0}, {3, 11, 0, 0},  {1, 12, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "race " << c.race << " type " << c.type);
        CCharacter character(c.race, 1, 0);
        CUnitTraining training = Training(c.type, c.before);
        training.SetCharacter(&character);
        EXPECT_EQ(training.level, c.after);
    }
}

TEST(CUnitTrainings, NewPsionicHasItsTraining)
{
    CCharacter psionic(3, 5, 0);
    ASSERT_EQ(psionic.trainings.trainings.size(), 12u);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(psionic.trainings.trainings[size_t(k)].type, k + 1);
    EXPECT_EQ(psionic.trainings.trainings[11].level, 1);
    // The race's own training already counts as one that has reached level 1.
    EXPECT_EQ(psionic.trainings.levelReached1, 1);
    EXPECT_EQ(CCharacter(1, 1, 0).trainings.levelReached1, 0);
    CCharacter cyborg(2, 1, 0);
    EXPECT_EQ(cyborg.trainings.trainings[10].level, 1);
}

TEST(CUnitTrainings, StartingNeedsRaceRoomAndAttributes)
{
    TrainingWorld world;
    CTrainLevelRecord& row = world.database.AddTrainLevel(6, 1, 1.0f);
    row.agility = 3;
    CCharacter human(1, 1, 0);
    CUnitTrainings& list = human.trainings;
    for (CUnitAttribute& attribute : human.attributes) {
        attribute.SetDistLevel(2);
        attribute.CommitLevel();
    }
    EXPECT_FALSE(list.CanStartTraining(list.trainings[5]));   // agility 2 of 3
    // The attributes were committed at 2, and one bonus point lifts agility to the 3 that the row
    // asks for.
    human.AddAttributeBonus(1, 1);
    human.RecomputeSkills();
    EXPECT_TRUE(list.CanStartTraining(list.trainings[5]));
    EXPECT_FALSE(list.CanStartTraining(list.trainings[11]));  // psionic training
    EXPECT_FALSE(list.CanStartTraining(list.trainings[10]));  // cyborg training

    list.trainings[0].level = 1;
    list.trainings[1].level = 3;
    list.trainings[2].level = 2;
    // The levels were set by hand, so the count has to be renewed. Once three trainings are begun
    // a new one is refused, but those already begun may go on until level 3.
    list.RecountLevels();
    EXPECT_EQ(list.levelReached1, 3);
    EXPECT_FALSE(list.CanStartTraining(list.trainings[5]));   // three already
    EXPECT_TRUE(list.CanStartTraining(list.trainings[0]));
    EXPECT_TRUE(list.CanStartTraining(list.trainings[2]));
    EXPECT_FALSE(list.CanStartTraining(list.trainings[1]));   // at the end

    // The null entry has to go, as the method replaces what the vector held. The pointers it
    // stores lead to the list's own elements, so they don't outlive a reallocation of that list.
    std::vector<CUnitTraining*> started{nullptr};
    list.GetStartedTrainings(started);
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[0], &list.trainings[0]);
    EXPECT_EQ(started[2], &list.trainings[2]);
}

// Each of the six attributes a level row names is required: one short of it refuses the start.
TEST(CUnitTrainings, EveryAttributeOfTheLevelRowIsRequired)
{
    TrainingWorld world;
    CTrainLevelRecord& row = world.database.AddTrainLevel(6, 1, 1.0f);
    int CTrainLevelRecord::*const fields[] = {&CTrainLevelRecord::strength,  &CTrainLevelRecord::agility,
                                              &CTrainLevelRecord::dexterity, &CTrainLevelRecord::willpower,
                                              &CTrainLevelRecord::intelligence, &CTrainLevelRecord::perception};
    CCharacter human(1, 1, 0);
    for (CUnitAttribute& attribute : human.attributes) {
        attribute.SetDistLevel(2);
        attribute.CommitLevel();
    }
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        for (int k = 0; k < 6; ++k)
            row.*fields[k] = k == i ? 3 : 0;
        EXPECT_FALSE(human.trainings.CanStartTraining(human.trainings.trainings[5]));
        // With the attributes at 2, a single demand of 3 refuses the start. Being equal is enough,
        // so 2 passes.
        row.*fields[i] = 2;
        EXPECT_TRUE(human.trainings.CanStartTraining(human.trainings.trainings[5]));
    }
}

// Without a training under way the current one is the first of the list.
TEST(CUnitTrainings, TheCurrentTrainingIsTheFirstWhenNoneRuns)
{
    TrainingWorld world;
    CCharacter character;
    CUnitTrainings& list = character.trainings;
    ASSERT_FALSE(list.IsTraining());
    // The training returned need not be running, so a caller who cares has to ask IsTraining as
    // well.
    EXPECT_EQ(list.GetCurrentTraining(), &list.trainings.front());
    list.trainings[3].StartImproving();
    EXPECT_EQ(list.GetCurrentTraining(), &list.trainings[3]);
    list.trainings[3].paused = true;
    EXPECT_EQ(list.GetCurrentTraining(), &list.trainings.front());
    list.trainings.clear();
    EXPECT_EQ(list.GetCurrentTraining(), nullptr);
}

TEST(CUnitTrainings, GrantAbilityRaisesTheFirstTrainingThatGivesIt)
{
    TrainingWorld world;
    CCharacter human(1, 1, 0);
    CUnitTrainings& list = human.trainings;
    // The search follows list order and not the lowest level needed: training 4 jumps straight
    // from 0 to 3, although training 5 would need just level 2.
    list.GrantAbility(22);   // training 4 at level 3 comes before training 5 at level 2
    EXPECT_EQ(list.trainings[3].level, 3);
    EXPECT_EQ(list.trainings[4].level, 0);
    EXPECT_TRUE(list.HasAbility(22));
    list.GrantAbility(99);
    EXPECT_FALSE(list.HasAbility(99));

    // The name leads through the training record to type 4. A call raises the training by one
    // level, stops at 3, and tells upper from lower case.
    list.AdvanceByName(olk::CAString("Scout"));
    EXPECT_EQ(list.trainings[3].level, 3);
    list.trainings[3].level = 1;
    list.AdvanceByName(olk::CAString("Scout"));
    EXPECT_EQ(list.trainings[3].level, 2);
    list.AdvanceByName(olk::CAString("scout"));
    EXPECT_EQ(list.trainings[3].level, 2);
}
