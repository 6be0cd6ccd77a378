// The soundmaterial rows with their six nested movement lists.
#include "game/configdb/items/SoundMaterial.h"

#include "tests/game/configdb/ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace configtest;

namespace {

// A non-fatal EXPECT is used because the fatal ASSERT macros return without a value and so compile
// only in functions returning void. A failed load is therefore recorded and the table still handed
// back, and the caller's ASSERT on Count stops the test before it indexes a row that isn't there.
CSoundMaterialTable LoadFixture()
{
    CSoundMaterialTable table;
    EXPECT_EQ(LoadText(table, Fixture("soundmaterial.txt")), 0);
    return table;
}

TEST(CSoundMaterial, ReadsFixedSoundsListsVolumesAndDeviations)
{
    CSoundMaterialTable table = LoadFixture();
    ASSERT_EQ(table.Count(), 2);
    const CSoundMaterial& metal = table.Records()[0];
    EXPECT_EQ(metal.id, 1);
    EXPECT_STREQ(metal.name.c_str(), "Metal");
    EXPECT_STREQ(metal.destroyBig.fileName.c_str(), "tactical/sound/metal/destroy_big.wav");
    EXPECT_STREQ(metal.bodyMetal.fileName.c_str(), "tactical/sound/metal/body_metal.wav");
    ASSERT_EQ(metal.legsSoft.size(), 1u);
    EXPECT_STREQ(metal.legsSoft[0].sound.fileName.c_str(), "tactical/sound/steps/soft_metal1.wav");
    ASSERT_EQ(metal.legsMetal.size(), 3u);
    EXPECT_STREQ(metal.legsMetal[2].sound.fileName.c_str(), "tactical/sound/steps/metal3.wav");
    EXPECT_EQ(metal.legsInsect.size(), 0u);
    ASSERT_EQ(metal.wheeled.size(), 1u);
    EXPECT_EQ(metal.tracked.size(), 0u);
    EXPECT_EQ(metal.projectile.size(), 0u);
    // Volumes count up from 60 in file order, deviations go on as the count's last digit.
    EXPECT_EQ(metal.destroyBig.volumePercent, 60);
    // Counting on from 60, this is the eighth volume, 67. The six movement volumes follow as 68 to
    // 73, so the deviations start at 74: destroyBig gets 4, bodyMetal (81) gets 1, soft legs (82)
    // 2 and projectile (87) 7.
    EXPECT_EQ(metal.bodyMetal.volumePercent, 67);
    EXPECT_EQ(metal.movementVolume[MOVEMENT_LEGS_SOFT], 68);
    EXPECT_EQ(metal.movementVolume[MOVEMENT_PROJECTILE], 73);
    EXPECT_EQ(metal.destroyBig.randomSpread, 4);
    EXPECT_EQ(metal.bodyMetal.randomSpread, 1);
    EXPECT_EQ(metal.movementDeviation[MOVEMENT_LEGS_SOFT], 2);
    EXPECT_EQ(metal.movementDeviation[MOVEMENT_PROJECTILE], 7);
    // A list element carries only its name; the table's completion gives it its list's volume and
    // deviation.
    EXPECT_EQ(metal.legsMetal[0].sound.volumePercent, 69);
    EXPECT_EQ(metal.legsMetal[0].sound.randomSpread, 3);

    const CSoundMaterial& water = table.Records()[1];
    // Movement is reached through a const_cast because the row is held by const reference. The
    // call only reads the list's size, so the row stays unchanged.
    for (int k = 0; k < MOVEMENT_LIST_COUNT; ++k)
        EXPECT_TRUE(const_cast<CSoundMaterial&>(water).Movement(MovementSoundList(k)).empty());
}

TEST(CSoundMaterial, AListElementIsWrittenTenColumnsIn)
{
    CSoundMaterial row;
    // One list gets an element and the others stay empty, so the written text shows both forms: a
    // filled list and one with a zero count.
    row.legsSoft.resize(1);
    row.legsSoft[0].sound.fileName = "step.wav";
    CSoundMaterialTable table;
    table.Records().push_back(row);
    const std::string written = SaveText(table);
    // The leading line break pins the indentation of the list line. The field line begins with a
    // tab and two spaces, ten columns with tabs of eight, while the record key has eight plain
    // spaces. An empty list still writes its ARRAY 0 line and its closing line.
    EXPECT_NE(written.find("\r\n      ListOfLegs_soft ARRAY 1\r\n        Legs_soft RECORD\r\n"
                           "\t  legs_soft STR \"step.wav\"\r\n        END_OF_Legs_soft\r\n"
                           "      END_OF_ListOfLegs_soft\r\n      ListOfLegs_metal ARRAY 0\r\n"
                           "      END_OF_ListOfLegs_metal\r\n"),
              std::string::npos)
        << written;

    CSoundMaterialTable again;
    // Loading the written text again shows that the reader accepts the tab indentation and
    // restores the element.
    ASSERT_EQ(LoadText(again, written), 0);
    ASSERT_EQ(again.Count(), 1);
    ASSERT_EQ(again.Records()[0].legsSoft.size(), 1u);
    EXPECT_STREQ(again.Records()[0].legsSoft[0].sound.fileName.c_str(), "step.wav");
}

// Each of the six lists checks its own names: an element under another list's record key fails
// the list, the row and the table.
TEST(CSoundMaterial, ElementsAnswerToTheirOwnListsNames)
{
    const std::string fixture = Fixture("soundmaterial.txt");
    struct Case
    {
        const char* what;
        const char* from;
        const char* to;
        // Rows left in the table after the failed load: those completed before the failing one. A
        // fault in the first row leaves 0, one in the second leaves 1.
        int rows;
    };
    // The replacement hits the first occurrence, so a short search text lands in the first row.
    // Both rows have an empty projectile list, so the last case searches on as far as the volume
    // 70, which the first row, with its 60, cannot match.
    const Case cases[] = {
        {"record key of another list", "        Legs_metal RECORD", "        Legs_soft RECORD", 0},
        {"field keyword of another list", "legs_metal STR", "legs_soft STR", 0},
        {"list name", "ListOfWheeled ARRAY", "ListOfTracked ARRAY", 0},
        {"list count beyond its elements", "ListOfLegs_soft ARRAY 1", "ListOfLegs_soft ARRAY 2", 0},
        {"second row's list", "ListOfProjectile ARRAY 0\r\n      END_OF_ListOfProjectile\r\n      destroy_big_volume INT 70",
         "ListOfProjectile ARRA 0\r\n      END_OF_ListOfProjectile\r\n      destroy_big_volume INT 70", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = fixture;
        const size_t at = text.find(c.from);
        // Without this stop a changed fixture would hand npos to replace, which throws
        // std::out_of_range.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::string(c.from).size(), c.to);
        CSoundMaterialTable table;
        // The table reports -5 wherever in a list the fault lies: list name, count, record key or
        // field keyword.
        EXPECT_EQ(LoadText(table, text), -5);
        EXPECT_EQ(table.Count(), c.rows);
    }
}

TEST(CMovementSoundRecord, OutsideAListItHasNoNamesAndFails)
{
    CMovementSoundRecord element;
    const std::string text = CrLf("Wheeled RECORD\n  wheeled STR \"w.wav\"\nEND_OF_Wheeled\n");
    // The plain load says nothing about which list the element belongs to, so even a well-formed
    // record is refused.
    EXPECT_EQ(LoadText(element, text), -1);
    // A second reader starts again at the beginning of the same text, independent of how far the
    // failed attempt got.
    TextLoader reader(text.data(), text.size());
    CMDSStream stream(&reader);
    // The last argument supplies the list, and with it the record key "Wheeled" and the keyword
    // "wheeled" to expect. That is why LoadSave is called directly here instead of through
    // LoadText.
    EXPECT_EQ(element.LoadSave(MDS_LOAD | MDS_OPEN | MDS_CLOSE, &stream, "", 1, MOVEMENT_WHEELED), 0);
    EXPECT_STREQ(element.sound.fileName.c_str(), "w.wav");
}

TEST(CMovementSoundRecord, ListNamesRecordKeysAndFieldKeywords)
{
    // Rows stand in the order of the MovementSoundList values, since the loop uses k both as row
    // and as list. The array takes its length from these rows, so a new list needs a row here or
    // the loop reads past the end.
    const char* expected[][3] = {{"ListOfLegs_soft", "Legs_soft", "legs_soft"},
                                 {"ListOfLegs_metal", "Legs_metal", "legs_metal"},
                                 {"ListOfLegs_insect", "Legs_insect", "legs_insect"},
                                 {"ListOfWheeled", "Wheeled", "wheeled"},
                                 {"ListOfTracked", "Tracked", "tracked"},
                                 {"ListOfProjectile", "Projectile", "projectile"}};
    for (int k = 0; k < MOVEMENT_LIST_COUNT; ++k) {
        EXPECT_STREQ(MovementSoundListName(MovementSoundList(k)), expected[k][0]);
        EXPECT_STREQ(MovementSoundRecordKey(MovementSoundList(k)), expected[k][1]);
        EXPECT_STREQ(MovementSoundFieldName(MovementSoundList(k)), expected[k][2]);
    }
}

TEST(CSoundMaterial, StartsWithEffectsAtTheirDefaultsAndEmptyLists)
{
    const CSoundMaterial material;
    EXPECT_EQ(material.id, -1);
    // A row that was never loaded has its effects at full volume without spread, whereas the
    // volumes kept per movement list, checked below, start at 0.
    for (const CSoundEffect* effect : {&material.destroyBig, &material.pellet, &material.bodyMetal}) {
        EXPECT_EQ(effect->volumePercent, 100);
        EXPECT_EQ(effect->randomSpread, 0);
        EXPECT_EQ(effect->sounds.maxDuplicates, 10);
        EXPECT_FLOAT_EQ(effect->emitters.fadeGain, 1.0f);
        EXPECT_FLOAT_EQ(effect->emitters.referenceDistance, 1000.0f);
        EXPECT_FLOAT_EQ(effect->emitters.maxDistance, 9000.0f);
        EXPECT_STREQ(effect->fileName.c_str(), "");
    }
    for (int k = 0; k < MOVEMENT_LIST_COUNT; ++k) {
        EXPECT_TRUE(const_cast<CSoundMaterial&>(material).Movement(MovementSoundList(k)).empty());
        EXPECT_EQ(material.movementVolume[k], 0);
        EXPECT_EQ(material.movementDeviation[k], 0);
    }
}

}   // namespace
