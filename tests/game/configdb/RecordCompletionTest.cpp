// What the rows complete as they are read: texts under their numbered keys, codes of their words,
// models, particle groups and sounds from the item services, and the tables completed as a whole.
#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/LevelText.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/configdb/tables/NameTables.h"
#include "game/configdb/tables/RaceRecords.h"
#include "game/configdb/items/SoundMaterial.h"
#include "game/configdb/tables/StrategicRecords.h"
#include "tests/game/configdb/ConfigTestSupport.h"
#include "tests/game/configdb/TableServices.h"
#include "libvorrel/core/math/CRandomGenerator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace configtest;

namespace {

// Changes the first occurrence only. If the search string is missing, the test fails but goes on
// with the text unchanged; without the check, replace would throw on npos.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The services object is created before the load, because the lookups happen while the rows are
// read and are recorded in it.
TEST(CRaceRecord, CompletesTextsIconModelAndRaceCode)
{
    TableServices services;
    services.texts["Race/002::NAME"] = "Cyborg";
    services.texts["Race/002::PLURAL"] = "Cyborgs";
    CRaceTable table;
    ASSERT_EQ(LoadText(table, Fixture("Race.txt")), 0);
    const CRaceRecord& humans = table.Records()[0];
    const CRaceRecord& cyborgs = table.Records()[1];
    EXPECT_EQ(humans.raceCode, 1);
    EXPECT_EQ(cyborgs.raceCode, 2);
    // The key is the id padded to three digits plus a suffix, so id 2 gives "002::NAME". The
    // section "Race/" is part of the lookup but not of the stored key.
    EXPECT_STREQ(cyborgs.nameText.GetKey().c_str(), "002::NAME");
    EXPECT_EQ(Narrow(cyborgs.nameText.GetText()), "Cyborg");
    EXPECT_EQ(Narrow(cyborgs.pluralText.GetText()), "Cyborgs");
    EXPECT_STREQ(humans.pluralText.GetKey().c_str(), "001::PLURAL");
    // The name of the first row is the first text asked for, even though the services hold no text
    // for it.
    EXPECT_EQ(services.lookups[0], "Race/001::NAME");
    // The icon is a model of its own, also with "loadall" off.
    EXPECT_EQ(services.models.size(), 2u);
    // Two rows with one icon each make the two models counted above.
    EXPECT_NE(humans.iconModel, nullptr);
}

// Words must match in full and in case: "humans" and "Human" both give 0, as does an empty name.
// The codes do not follow the order of the list, so take each from its own pair.
TEST(CRaceRecord, RaceCodesComeFromExactWords)
{
    struct Case
    {
        const char* name;
        int code;
    };
    const Case cases[] = {{"Humans", 1},     {"Cyborgs", 2}, {"Psionics", 3}, {"Cultists", 4}, {"Wargots", 5},
                          {"Reticulans", 7}, {"Starghosts", 6}, {"Mutants", 8}, {"Drones", 11}, {"Laputan", 9},
                          {"humans", 0},     {"Human", 0},   {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRaceTable table;
        // The quotes are part of the search string, so the whole name is exchanged and not a part
        // of a longer word.
        ASSERT_EQ(LoadText(table, Replace(Fixture("Race.txt"), "\"Humans\"", std::string("\"") + c.name + "\"")), 0);
        EXPECT_EQ(table.Records()[0].raceCode, c.code);
    }
}

// Unknown words end differently by field: an unknown class gives 0, an unknown sound type 14.
TEST(CSubRaceRecord, CompletesClassDetectorSkeletonAndSoundTypes)
{
    TableServices services;
    CSubRaceTable table;
    ASSERT_EQ(LoadText(table, Fixture("SubRace.txt")), 0);
    const CSubRaceRecord& soldier = table.Records()[0];
    const CSubRaceRecord& drone = table.Records()[1];
    EXPECT_EQ(soldier.subraceClass, 3);   // "Soldier"
    EXPECT_EQ(drone.subraceClass, 0);     // no class is named "Drone"
    EXPECT_EQ(soldier.detectionKind, 1);  // "human"
    EXPECT_EQ(drone.detectionKind, 3);    // "dwarf"
    EXPECT_TRUE(soldier.hasSkeleton);
    EXPECT_FALSE(drone.hasSkeleton);      // the placeholder in capitals
    EXPECT_STREQ(drone.nameText.GetKey().c_str(), "002::NAME");
    EXPECT_STREQ(drone.descriptionText.GetKey().c_str(), "002::DESCRIPTION");
    // The text section is spelled "Subrace" with a small r, unlike the fixture's file name.
    // Lookups use this spelling.
    EXPECT_EQ(services.lookups[0], "Subrace/001::NAME");
    // The test services know no sound-type name (15): stored as "None".
    EXPECT_EQ(soldier.stepSoundType, 14);
    EXPECT_EQ(soldier.bodySoundType, 14);
}

TEST(CSubRaceRecord, AnEmptySkeletonIsNoneAndUnknownDetectionIsHuman)
{
    TableServices services;
    std::string file = Replace(Fixture("SubRace.txt"), "\"tactical/anims/human_skel.txt\"", "\"\"");
    // Works on the result of the first replacement, so row 0 carries both changes. The detection
    // code must still be 1, the same as for "human".
    file = Replace(file, "\"human\"", "\"Human\"");
    CSubRaceTable table;
    ASSERT_EQ(LoadText(table, file), 0);
    EXPECT_FALSE(table.Records()[0].hasSkeleton);
    EXPECT_EQ(table.Records()[0].detectionKind, 1);
}

// The same file read with the default mask gives this row class 3 and a skeleton. With mask 3 both
// keep their start values, and no text is looked up.
TEST(CSubRaceRecord, PassMaskThreeReadsTheFieldsButCompletesNothing)
{
    TableServices services;
    CSubRaceTable table;
    ASSERT_EQ(LoadText(table, Fixture("SubRace.txt"), 3), 0);
    EXPECT_EQ(table.Records()[0].subraceClass, 0);
    EXPECT_FALSE(table.Records()[0].hasSkeleton);
    EXPECT_TRUE(services.lookups.empty());
}

TEST(CHeadRecord, ModelsOnlyWithLoadAllAndTheSkeletonAlways)
{
    for (bool loadAll : {false, true}) {
        SCOPED_TRACE(loadAll);
        // Fresh services in each round keep the models of one round out of the count of the next.
        TableServices services;
        services.loadAll = loadAll;
        CHeadTable heads;
        ASSERT_EQ(LoadText(heads, Fixture("Head.txt")), 0);
        CArmTable arms;
        ASSERT_EQ(LoadText(arms, Fixture("Arm.txt")), 0);
        EXPECT_EQ(heads.Records()[0].inGameModel != nullptr, loadAll);
        EXPECT_EQ(heads.Records()[0].interfaceModel != nullptr, loadAll);
        EXPECT_EQ(arms.Records()[1].inGameModel != nullptr, loadAll);
        // Six models: two heads with an in-game and an interface model each, and two arms with one
        // each.
        EXPECT_EQ(services.models.size(), loadAll ? 6u : 0u);
        EXPECT_FALSE(heads.Records()[0].hasSkeleton);   // the placeholder
        EXPECT_FALSE(heads.Records()[1].hasSkeleton);   // empty
    }
    // The skeleton is known after any read, the models only after the configuration read.
    TableServices services;
    services.loadAll = true;
    // A real path is needed here, since the placeholder would leave hasSkeleton false whether or
    // not it was worked out.
    std::string file = Replace(Fixture("Head.txt"), "\"tactical/anims/no_skel.txt\"", "\"tactical/anims/head.txt\"");
    CHeadTable heads;
    // Mask 3 still sets hasSkeleton for heads, unlike for sub-races, where the same mask leaves it
    // false. The models stay out even though loadAll is on.
    ASSERT_EQ(LoadText(heads, file, 3), 0);
    EXPECT_TRUE(heads.Records()[0].hasSkeleton);
    EXPECT_TRUE(services.models.empty());
}

TEST(CArmourSrRecord, ParticleGroupAndPowerShieldFromItsName)
{
    TableServices services;
    CArmourSrTable table;
    ASSERT_EQ(LoadText(table, Fixture("Armour_sr.txt")), 0);
    EXPECT_EQ(table.Records()[0].particleHandle, nullptr);   // the placeholder, any case
    EXPECT_FALSE(table.Records()[0].isPowerShield);
    EXPECT_NE(table.Records()[1].particleHandle, nullptr);
    EXPECT_TRUE(table.Records()[1].isPowerShield);
    // Only one group is requested: the placeholder of row 0 never reaches the particle service.
    EXPECT_EQ(services.particles, (std::vector<std::string>{"tactical/particles/PowerShield.pgrp"}));
    CArmourSrTable other;
    // The path becomes "tactical/particles/Effects/Shield_blue.pgrp". It still gets a particle
    // handle, but the power shield flag depends on the name and stays off.
    ASSERT_EQ(LoadText(other, Replace(Fixture("Armour_sr.txt"), "PowerShield.pgrp", "Effects/Shield_blue.pgrp")), 0);
    EXPECT_NE(other.Records()[1].particleHandle, nullptr);
    EXPECT_FALSE(other.Records()[1].isPowerShield);
    // The release is measured as a difference, so releases made during loading do not matter. Of
    // the two rows only the second holds a handle, hence one.
    const int released = services.releasedParticles;
    other.Records().clear();
    EXPECT_EQ(services.releasedParticles, released + 1);
}

// Comparing the whole list shows that an actor asks for one text per row, in row order, and for no
// other.
TEST(CActorRecord, NameTextInTheActorSection)
{
    TableServices services;
    CActorTable table;
    ASSERT_EQ(LoadText(table, Fixture("Actor.txt")), 0);
    EXPECT_STREQ(table.Records()[1].nameText.GetKey().c_str(), "002::NAME");
    EXPECT_EQ(services.lookups, (std::vector<std::string>{"Actor/001::NAME", "Actor/002::NAME"}));
}

// The models are requested without loadAll being set, unlike those of heads and arms.
TEST(CResourceRecord, KindAndFourModelsAfterEveryRead)
{
    TableServices services;
    CResourceTable table;
    ASSERT_EQ(LoadText(table, Replace(Fixture("Resource.txt"), "\"Crystal\"", "\"Psi\"")), 0);
    EXPECT_EQ(table.Records()[0].resourceKind, 3);
    EXPECT_EQ(table.Records()[1].resourceKind, 0);   // "Ore"
    EXPECT_NE(table.Records()[0].stratModelHandle, nullptr);
    EXPECT_NE(table.Records()[0].iconTempHandle, nullptr);
    // The models of a row are requested in a fixed order, the strategic model first and the
    // temporary icon fourth. Entries 0 and 3 therefore both belong to row 0.
    EXPECT_EQ(services.models[0], "strategic/models/crystal.mdl");
    EXPECT_EQ(services.models[3], "strategic/models/crystal_icon_t.mdl");
    const int released = services.releasedModels;
    // Each row owns its four handles. Removing the first row must release exactly those, and the
    // remaining row must keep its own even if it is moved into the gap.
    table.Records().erase(table.Records().begin());
    EXPECT_EQ(services.releasedModels, released + 4);
}

TEST(CSoundMaterial, KindOfItsNameAndSoundsOfTheWholeTable)
{
    TableServices services;
    CSoundMaterialTable table;
    // "Lava" is not a known material, so the second row shows the fallback kind 16.
    ASSERT_EQ(LoadText(table, Replace(Fixture("soundmaterial.txt"), "\"Water\"", "\"Lava\"")), 0);
    EXPECT_EQ(table.Records()[0].materialKind, 4);    // "Metal"
    EXPECT_EQ(table.Records()[1].materialKind, 16);   // unknown
    // Every fixed effect and every list element asked for its sound, "empty." names excepted.
    const CSoundMaterial& metal = table.Records()[0];
    EXPECT_FALSE(services.sounds.empty());
    bool askedForStep = false;
    // The third metal step is looked for, so a pass that took only the first element of each list
    // would fail.
    for (const std::string& sound : services.sounds)
        askedForStep = askedForStep || sound == metal.legsMetal[2].sound.fileName.c_str();
    EXPECT_TRUE(askedForStep);
    for (const std::string& sound : services.sounds)
        EXPECT_EQ(sound.find("empty."), std::string::npos) << sound;
}

// 9 is the type of a word that is not in the list. With mask 3 even "HVillage" stays at 9, because
// its word is never looked up.
TEST(CMissionEnvirRecord, EnvironmentTypesOnlyWithTheConfigurationPass)
{
    const std::string file = Replace(Fixture("MissionEnvir.txt"), "\"City\"", "\"HVillage\"");
    CMissionEnvirTable table;
    ASSERT_EQ(LoadText(table, file), 0);
    EXPECT_EQ(table.Records()[0].envirType, 4);
    EXPECT_EQ(table.Records()[1].envirType, 9);   // "Swamp"
    CMissionEnvirTable other;
    ASSERT_EQ(LoadText(other, file, 3), 0);
    EXPECT_EQ(other.Records()[0].envirType, 9);
    struct Case
    {
        const char* word;
        int type;
    };
    // Matching is exact: "Test" gives 8, while "test" falls through to 9.
    const Case cases[] = {{"Resource", 1}, {"Track", 2}, {"Base", 3}, {"HVillage", 4}, {"CVillage", 5},
                          {"Special", 6},  {"Nature", 7}, {"Test", 8}, {"test", 9},    {"", 9}};
    for (const Case& c : cases)
        EXPECT_EQ(GetEnvirType(olk::CAString(c.word)), c.type) << c.word;
}

// A type leads either to a fixed effect or to a list. Only a list with more than one element costs
// a draw, so the state must stand still until the metal steps are asked for.
TEST(CSoundMaterial, SoundOfATypeFixedOrDrawnFromItsList)
{
    TableServices services;
    CSoundMaterialTable table;
    ASSERT_EQ(LoadText(table, Fixture("soundmaterial.txt")), 0);
    const CSoundMaterial& metal = table.Records()[0];
    // Create is what provides the shared random state here, and Destroy at the end takes it down
    // again.
    CGameConfigDB::Create();
    ASSERT_NE(g_ConfigRandomState, nullptr);
    g_ConfigRandomState->SetState(4711);
    EXPECT_EQ(metal.GetSound(0), &metal.destroyBig);
    EXPECT_EQ(metal.GetSound(1), &metal.destroySmall);
    EXPECT_EQ(metal.GetSound(8), &metal.projExplosive);
    EXPECT_EQ(metal.GetSound(13), &metal.bodyMetal);
    EXPECT_EQ(metal.GetSound(5), &metal.wheeled[0].sound);   // one element: nothing drawn
    EXPECT_EQ(metal.GetSound(2), &metal.legsSoft[0].sound);
    EXPECT_EQ(g_ConfigRandomState->GetState(), 4711);
    EXPECT_EQ(metal.GetSound(6), nullptr);   // an empty list
    // 14 is the "None" type and -1 lies below the range; both give no sound and no draw.
    EXPECT_EQ(metal.GetSound(14), nullptr);
    EXPECT_EQ(metal.GetSound(-1), nullptr);
    EXPECT_EQ(g_ConfigRandomState->GetState(), 4711);
    // Three steps: one draw from the shared state.
    CRandomGenerator expected(4711);
    const int chosen = expected.GetRandom(3);
    EXPECT_EQ(metal.GetSound(3), &metal.legsMetal[size_t(chosen)].sound);
    EXPECT_EQ(g_ConfigRandomState->GetState(), expected.GetState());
    CGameConfigDB::Destroy();
}

// Levels 0 to 7 have a text. The returned key is bare, while the lookup puts the section
// "TeamManagementWnd/" before it.
TEST(GetLevelText, EightLevelWordsAndNothingElse)
{
    TableServices services;
    services.texts["TeamManagementWnd/ID_LEVEL_GOOD"] = "Good";
    const olk::CLocString good = GetLevelText(3);
    EXPECT_STREQ(good.GetKey().c_str(), "ID_LEVEL_GOOD");
    EXPECT_EQ(Narrow(good.GetText()), "Good");
    EXPECT_STREQ(GetLevelText(0).GetKey().c_str(), "ID_LEVEL_AWFUL");
    EXPECT_STREQ(GetLevelText(7).GetKey().c_str(), "ID_LEVEL_SUPER_HEROIC");
    // -1 and 8 are the nearest values outside the range. Any level outside gives an empty key and
    // an empty text rather than the nearest level.
    for (int level : {-1, 8, 19999, 20000}) {
        SCOPED_TRACE(level);
        EXPECT_STREQ(GetLevelText(level).GetKey().c_str(), "");
        EXPECT_EQ(GetLevelText(level).GetText().GetLength(), 0);
    }
}

}   // namespace
