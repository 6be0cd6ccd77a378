// The tactical records in their saved forms: hand-written saves of the screen information, a
// footprint shape, three squads and a node tree read and written again byte for byte; the forms
// that the unit manager writes (the slot over squad slot 0's colours, the fixed-count arrays); and
// crafted saves that fail with their code or fall back, reported.

#include "animation/velk/subject/CHumanoidSubject.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/map/paths/CNodesInfoMng.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "game/unitanim/subjects/CHumanoidAnimSubject.h"
#include "game/units/combat/CProjectileMng.h"
#include "game/units/manager/CSquadMng.h"
#include "game/units/manager/CUnitMng.h"
#include "game/units/manager/SquadAI.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/unit/UnitData.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/LogFacility.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

using mdstest::Reading;
using mdstest::WriteText;

namespace {

std::string Fixture(const char* name)
{
    std::ifstream in(std::string(TACT_RECORD_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

template <class Record>
std::string Save(Record& record, const char* field)
{
    return WriteText([&](CMDSStream* s) { EXPECT_EQ(record.LoadSave(14, s, field, lsmState), 0); });
}

template <class Record>
int Load(Record& record, const std::string& text, const char* field, int mask = lsmState)
{
    olk::CAssertReturnScope returning;
    Reading in(text, true);
    return record.LoadSave(13, &in.stream, field, mask);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The mission's node tree that the saved node state is read over: a building holding a door, and
// a destructible piece.
void BuildTree(CNodesInfoMng& nodes)
{
    auto root = std::make_unique<CNodeInfo>(nullptr, nullptr, 0, 2, Vector3(0, 0, 0), Vector3(500, 500, 300), false);
    auto* building = new CNodeInfoBuilding(nullptr, nullptr, 0, 2, Vector3(0, 0, 0), Vector3(200, 200, 300), false);
    building->AddChild(new CNodeInfoDoor(nullptr, nullptr, 0, Vector3(100, 0, 0), Vector3(50, 10, 100), 0));
    root->AddChild(building);
    root->AddChild(new CNodeInfoDestruct(nullptr, nullptr, 0, 1, Vector3(300, 0, 0), Vector3(50, 50, 50), false, 2, {},
                                         false));
    nodes.SetRoot(std::move(root));
}

// Each fixture read into a fresh object (the node state over the mission's tree) and written again.
TEST(TactRecords, SavesReadAndWrittenAgainAreByteIdentical)
{
    struct Case
    {
        const char* file;
        const char* field;
        std::function<void(const std::string& text, const char* field, int& result, std::string& saved)> run;
    };
    auto plain = [](auto make) {
        return [make](const std::string& text, const char* field, int& result, std::string& saved) {
            auto record = make();
            result = Load(*record, text, field);
            saved = Save(*record, field);
        };
    };
    const Case cases[] = {
        {"unitinfo.txt", "unitInfo", plain([] { return std::make_unique<SUnitInfo>(); })},
        {"shape.txt", "shape", plain([] { return std::make_unique<CUnitShape>(); })},
        {"squads.txt", "squadMng", plain([] { return std::make_unique<CSquadMng>(); })},
        {"nodes.txt", "nodesInfoMng", plain([] {
             auto nodes = std::make_unique<CNodesInfoMng>();
             BuildTree(*nodes);
             return nodes;
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = Fixture(c.file);
        int result = -100;
        std::string saved;
        c.run(text, c.field, result, saved);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(saved, text);
    }
}

TEST(TactRecords, ScreenInformationKeepsItsSevenChancesInPlace)
{
    SUnitInfo info;
    ASSERT_EQ(Load(info, Fixture("unitinfo.txt"), "unitInfo"), 0);
    EXPECT_EQ(info.unitId, 3);
    EXPECT_EQ(info.chance[0].chance, 55);
    EXPECT_TRUE(info.chance[6].isTarget);
    // Six entries where seven are expected, and an entry framed with another key.
    const std::string text = Fixture("unitinfo.txt");
    SUnitInfo six;
    EXPECT_EQ(Load(six, Replaced(text, "chance 7 ARRAY", "chance 6 ARRAY"), "unitInfo"), MDS_COUNT_MISMATCH);
    EXPECT_EQ(six.chance[0].chance, 0);
    SUnitInfo framed;
    EXPECT_EQ(Load(framed, Replaced(text, "  chance SUnitChanceInfo RECORD", "  NodeInfos SUnitChanceInfo RECORD"),
                   "unitInfo"),
              MDS_NO_DIRECTION);
    EXPECT_EQ(framed.chance[0].chance, 55);   // read before the failing entry
    // Without the state bit nothing is written or read.
    EXPECT_EQ(WriteText([&](CMDSStream* s) { info.LoadSave(14, s, "unitInfo", lsmTemplate); }), "");
}

TEST(TactRecords, AShapeHoldsWidthTimesHeightCells)
{
    CUnitShape shape;
    ASSERT_EQ(Load(shape, Fixture("shape.txt"), "shape"), 0);
    EXPECT_EQ(shape.mask.size(), 6u);
    EXPECT_EQ(shape.Cell(2, 1), 1);
    EXPECT_EQ(shape.Cell(0, 1), 0);
    // A count other than width x height, and sizes whose cells the record cannot hold, fail before
    // the buffer is made.
    const std::string text = Fixture("shape.txt");
    struct Case
    {
        const char* name;
        std::string text;
        int expected;
    };
    const Case cases[] = {
        {"five cells", Replaced(text, "mask 6 ARRAY 1 1 0 0 1 1", "mask 5 ARRAY 1 1 0 0 1"), MDS_COUNT_MISMATCH},
        {"huge", Replaced(Replaced(text, "width INT 3", "width INT 65536"), "height INT 2", "height INT 65536"),
         MDS_ELEMENT_FAILED},
        {"negative", Replaced(text, "width INT 3", "width INT -3"), MDS_ELEMENT_FAILED},
        {"main point outside", Replaced(text, "mainX INT 1", "mainX INT 3"), MDS_ELEMENT_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnitShape back;
        EXPECT_EQ(Load(back, c.text, "shape"), c.expected);
    }
}

TEST(TactRecords, TheUnitManagerWritesSlotZerosColoursAndFixedCountArrays)
{
    CUnitMng saved;
    const float colour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    std::copy(colour, colour + 4, saved.GetSlotInfo(0).color);
    saved.GetSlotInfo(3).color[0] = 0.125f;   // not saved
    saved.SetRelation(1, 0, 2);
    const std::string text = Save(saved, "unitMng");
    for (const char* line : {"  PTR 1\r\n  slotInfo SlotInfo2 RECORD\r\n    color 1 0.5 0.25 1\r\n    activeColor 1 1 1 1\r\n"
                             "  END_OF_SlotInfo2\r\n  missionPhase INT ",
                             "  units PARRAY 0\r\n", "  squad 7 ARRAY -1 -1 -1 -1 -1 -1 -1\r\n",
                             "  relations 49 ARRAY ", "  playerSelection CSelection RECORD\r\n",
                             "  savedPlayerSelection 4 ARRAY savedPlayerSelection CSelection RECORD\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("color 0.125"), std::string::npos);
    // Row by row: side 1 to side 0 is the eighth value.
    std::istringstream relations(text.substr(text.find("relations 49 ARRAY ") + 19));
    int values[8] = {};
    for (int& v : values)
        relations >> v;
    EXPECT_EQ(values[7], 2);
    EXPECT_EQ(values[1], 2);

    // Slot 0 takes the saved colours; slots 1 to 6 keep theirs.
    CUnitMng back;
    for (int slot = 0; slot < 7; ++slot)
        back.GetSlotInfo(slot).color[1] = 0.75f;
    ASSERT_EQ(Load(back, text, "unitMng"), 0);
    EXPECT_EQ(back.GetSlotInfo(0).color[1], 0.5f);
    EXPECT_EQ(back.GetSlotInfo(0).color[2], 0.25f);
    for (int slot = 1; slot < 7; ++slot)
        EXPECT_EQ(back.GetSlotInfo(slot).color[1], 0.75f) << slot;
    EXPECT_EQ(back.GetRelation(1, 0), 2);
    EXPECT_EQ(Save(back, "unitMng"), text);

    // An empty "slotInfo" slot keeps slot 0's colours; counts other than the program's fail.
    CUnitMng kept;
    kept.GetSlotInfo(0).color[1] = 0.75f;
    const size_t slot = text.find("  PTR 1\r\n  slotInfo");
    const std::string empty =
        text.substr(0, slot) + "  PTR 0\r\n" + text.substr(text.find("  missionPhase INT "));
    ASSERT_EQ(Load(kept, empty, "unitMng"), 0);
    EXPECT_EQ(kept.GetSlotInfo(0).color[1], 0.75f);
    struct Case
    {
        const char* name;
        std::string text;
        int expected;
    };
    const Case cases[] = {
        {"six squad slots", Replaced(text, "squad 7 ARRAY -1 -1 -1 -1 -1 -1 -1", "squad 6 ARRAY -1 -1 -1 -1 -1 -1"),
         MDS_COUNT_MISMATCH},
        {"three groups", Replaced(text, "savedPlayerSelection 4 ARRAY", "savedPlayerSelection 3 ARRAY"),
         MDS_COUNT_MISMATCH},
        {"slot without PTR", Replaced(text, "  PTR 1\r\n  slotInfo", "  PTX 1\r\n  slotInfo"), MDS_ELEMENT_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnitMng failed;
        EXPECT_EQ(Load(failed, c.text, "unitMng"), c.expected);
    }
}

TEST(TactRecords, SquadsLoadInListOrderWithTheirAIs)
{
    const std::string text = Fixture("squads.txt");
    CSquadMng squads;
    for (int i = 0; i < 2; ++i)
        squads.AddSquad("old")->index = 9;
    ASSERT_EQ(Load(squads, text, "squadMng"), 0);
    ASSERT_EQ(squads.GetSquadCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(squads.GetSquad(i)->index, i);
        ASSERT_NE(squads.GetSquad(i)->AI, nullptr);
    }
    const SquadAI& patrol = squads.GetSquad(1)->GetAI();
    EXPECT_EQ(patrol.AlertLevel, 2);
    EXPECT_TRUE(patrol.Intialized);
    EXPECT_EQ(patrol.task.failurePoints, 7);
    EXPECT_EQ(patrol.task.targetField, (SFieldId{0, 3, 4}));
    EXPECT_STREQ(squads.GetSquad(1)->unitDefinitions.at(0).unitTypeName.c_str(), "Grunt");

    struct Case
    {
        const char* name;
        std::string text;
        int expected;
    };
    const Case cases[] = {
        // The key is spelled "Intialized"; the ordinary spelling fails the AI, so its squad.
        {"Initialized", Replaced(text, "Intialized BOOL", "Initialized BOOL"), MDS_ELEMENT_FAILED},
        // A node memory of a scene with another number of nodes.
        {"one node", Replaced(text, "NodeInfos 0 ARRAY", "NodeInfos 1 ARRAY"), MDS_ELEMENT_FAILED},
        {"the state block under another type", Replaced(text, "ST_Generic GT RECORD", "ST_Generic ST_Generic RECORD"),
         MDS_ELEMENT_FAILED},
        {"AI without its slot", Replaced(text, "    PTR 1\r\n      AI SquadAI", "      AI SquadAI"),
         MDS_ELEMENT_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSquadMng failed;
        EXPECT_EQ(Load(failed, c.text, "squadMng"), c.expected);
    }
    // At the AI's own level the codes stand as they are.
    const size_t ai = text.find("AI SquadAI RECORD");
    const std::string aiText = text.substr(ai, text.find("END_OF_SquadAI", ai) + 16 - ai);
    SquadAI alone(nullptr);
    EXPECT_EQ(Load(alone, aiText, "AI"), 0);
    SquadAI misspelt(nullptr);
    EXPECT_EQ(Load(misspelt, Replaced(aiText, "Intialized", "Initialized"), "AI"), MDS_NAME_MISMATCH);
    SquadAI counted(nullptr);
    EXPECT_EQ(Load(counted, Replaced(aiText, "NodeInfos 0 ARRAY", "NodeInfos 1 ARRAY"), "AI"), MDS_COUNT_MISMATCH);

    // A squad whose AI slot is empty gets a new AI: the game runs every squad's AI.
    CSquadMng emptied;
    const size_t slot = text.find("PTR 1\r\n      AI SquadAI");
    const std::string noAI = text.substr(0, slot) + "PTR 0\r\n" + text.substr(text.find("END_OF_SquadAI") + 16);
    ASSERT_EQ(Load(emptied, noAI, "squadMng"), 0);
    ASSERT_NE(emptied.GetSquad(0)->AI, nullptr);
    EXPECT_FALSE(emptied.GetSquad(0)->AI->Intialized);
}

TEST(TactRecords, NodeStateLoadsOverTheMissionsTree)
{
    CNodesInfoMng nodes;
    BuildTree(nodes);
    const CNodeInfo* door = nodes.GetRoot()->GetChild(0)->GetChild(0);
    ASSERT_EQ(Load(nodes, Fixture("nodes.txt"), "nodesInfoMng"), 0);
    EXPECT_EQ(nodes.GetRoot()->GetChild(0)->GetChild(0), door);   // in place
    EXPECT_EQ(static_cast<const CNodeInfoDoor*>(door)->areaIndex, 4);
    EXPECT_EQ(static_cast<const CNodeInfoDestruct*>(nodes.GetRoot()->GetChild(1))->hp, 40);

    // A childless node writes its child count alone under the state content.
    CNodeInfo leaf(nullptr, nullptr, 0, 1, Vector3(1, 2, 3), Vector3(4, 5, 6), false);
    EXPECT_EQ(Save(leaf, "leaf"), "leaf NodeInfo RECORD\r\n  childNum INT 0\r\nEND_OF_NodeInfo\r\n");

    const std::string text = Fixture("nodes.txt");
    struct Case
    {
        const char* name;
        std::string text;
        int expected;
    };
    const Case cases[] = {
        // The kind names the record: a door's record after the kind 8.
        {"kind 8 with a door's record",
         Replaced(text, "ChildDamaged NodeInfoDestruct RECORD", "ChildDamaged NodeInfoDoor RECORD"), MDS_NAME_MISMATCH},
        // A save of another tree does not fit the mission.
        {"a third child", Replaced(Replaced(text, "    childNum INT 2\r\n", "    childNum INT 3\r\n"),
                                   "  END_OF_NodeInfo\r\n  actualMainLevel",
                                   "    childType INT 1\r\n    PTR 1\r\n    ChildGeneral NodeInfo RECORD\r\n"
                                   "      childNum INT 0\r\n    END_OF_NodeInfo\r\n  END_OF_NodeInfo\r\n  actualMainLevel"),
         MDS_ELEMENT_FAILED},
        // A door in the place of the destructible piece: the door's record stops at "hp".
        {"a child of another kind", Replaced(Replaced(text, "childType INT 8", "childType INT 16"),
                                             "ChildDamaged NodeInfoDestruct", "ChildDoor NodeInfoDoor"),
         MDS_NAME_MISMATCH},
        {"a huge count", Replaced(text, "    childNum INT 2\r\n", "    childNum INT 2000000000\r\n"), MDS_ELEMENT_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNodesInfoMng other;
        BuildTree(other);
        EXPECT_EQ(Load(other, c.text, "nodesInfoMng"), c.expected);
    }
}

// A node description (template content) read over a node: children beyond the count are freed,
// one of another kind is replaced, one of an unknown kind is skipped.
TEST(TactRecords, ADescriptionReshapesTheTreeItIsReadOver)
{
    CNodeInfo root(nullptr, nullptr, 0, 1, Vector3(0, 0, 0), Vector3(10, 10, 10), false);
    root.AddChild(new CNodeInfoDoor(nullptr, nullptr, 0, Vector3(0, 0, 0), Vector3(1, 1, 1), 2));
    root.AddChild(new CNodeInfo(nullptr, nullptr, 0, 1, Vector3(0, 0, 0), Vector3(1, 1, 1), false));
    root.AddChild(new CNodeInfo(nullptr, nullptr, 0, 1, Vector3(0, 0, 0), Vector3(1, 1, 1), false));
    const std::string base = "    nodeId INT 0\n    level INT 0\n    levelsCount INT 1\n    furniture BOOL FALSE\n"
                             "    sizeX FLT 1\n    sizeY FLT 1\n    sizeZ FLT 1\n    positionX FLT 2\n"
                             "    positionY FLT 0\n    positionZ FLT 0\n    name STR \"piece\"\n    logInfo INT 0\n";
    const std::string text = "NodeInfo RECORD\n" + base +
                             "  childNum INT 3\n"
                             "  childType INT 4\n  PTR 1\n  ChildInner NodeInfoInner RECORD\n"
                             "    NodeInfo NodeInfo RECORD\n" + base + "    childNum INT 0\n    END_OF_NodeInfo\n"
                             "    pathToLightsConfigFile STR \"room.txt\"\n  END_OF_NodeInfoInner\n"
                             "  childType INT 32\n"
                             "  childType INT 1\n  PTR 0\n"
                             "END_OF_NodeInfo\n";
    ASSERT_EQ(Load(root, text, "", lsmTemplate), 0);
    ASSERT_EQ(root.ChildCount(), 2);   // the emptied place is taken out
    EXPECT_EQ(root.GetChild(0)->kind, NIK_INNER);
    EXPECT_STREQ(static_cast<CNodeInfoInner*>(root.GetChild(0))->pathToLightsConfigFile.c_str(), "room.txt");
    EXPECT_EQ(root.GetChild(0)->parent, &root);
    EXPECT_EQ(root.GetChild(1)->kind, NIK_GENERAL);   // the unknown kind kept the place's node
    EXPECT_STREQ(root.name.c_str(), "piece");
}

// The shipped node information of a saved scene is in the description's form: it reads (as the
// scene generator reads it, template content) and is written again byte for byte.
TEST(TactRecords, TheShippedNodeInformationReadsAndIsWrittenAgainAlike)
{
    std::ifstream in(std::string(TACT_RECORD_FIXTURES) + "/../../../../../data/Tactical/Maps/grove_a/phase2/nodeinfo.txt",
                     std::ios::binary);
    std::ostringstream file;
    file << in.rdbuf();
    const std::string text = file.str();
    const size_t body = text.find("\r\n") + 2;   // after the file's header line
    ASSERT_EQ(text.rfind("#!TXT#", 0), 0u);
    CNodeInfo root;
    ASSERT_EQ(Load(root, text.substr(body), "", lsmTemplate), 0);
    EXPECT_GT(root.ChildCount(), 0);
    // The scene saver ends the file with one more line end.
    EXPECT_EQ(WriteText([&](CMDSStream* s) { EXPECT_EQ(root.LoadSave(14, s, "", lsmTemplate), 0); }) + "\r\n",
              text.substr(body));
}

// The unit record's own parts: nothing under the template content alone; its graphic data in a
// slot, the building and saved-inventory slots written empty; its statistics between the aura
// caster and the visibility manager, read back, and a unit record without them refused.
TEST(TactRecords, AUnitWritesItsPartsInSlots)
{
    CTactUnit unit;
    unit.color[1] = 0.5f;
    unit.tactCharacter.speed = 3.25f;
    EXPECT_EQ(WriteText([&](CMDSStream* s) { EXPECT_EQ(unit.LoadSave(14, s, "unit", lsmTemplate), 0); }), "");
    const std::string text = Save(unit, "unit");
    for (const char* line : {"  PTR 1\r\n  grData GrData RECORD\r\n", "  PTR 1\r\n  currentData UnitPredictData RECORD\r\n",
                             "    mmModelNodeId INT 0\r\n", "  color 1 0.5 1 1\r\n",
                             "  unPlaceRequested BOOL FALSE\r\n  PTR 0\r\n  unitInfo SUnitInfo RECORD\r\n",
                             "  isUnderCursor BOOL FALSE\r\n  PTR 0\r\n  isHumanoid BOOL "})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // Under the template content a load reads nothing.
    {
        CTactUnit other;
        Reading in(text, true);
        EXPECT_EQ(other.LoadSave(13, &in.stream, "unit", lsmTemplate), 0);
        EXPECT_EQ(std::string(in.loader.ReadTokenView()), "unit");
    }
    // "PTR" 0 in the graphic data's slot deletes it; the unit goes on with a new one.
    const size_t slot = text.find("  PTR 1\r\n  grData GrData RECORD");
    const size_t end = text.find("END_OF_GrData\r\n", slot) + 15;
    CTactUnit copy;
    copy.grData->directionAngle = 2.0f;
    ASSERT_EQ(Load(copy, text.substr(0, slot) + "  PTR 0\r\n" + text.substr(end), "unit"), 0);
    ASSERT_NE(copy.grData, nullptr);
    EXPECT_EQ(copy.grData->directionAngle, GrData().directionAngle);
    EXPECT_EQ(copy.color[1], 0.5f);
    EXPECT_EQ(copy.tactCharacter.speed, 3.25f);

    const size_t character = text.find("  END_OF_AuraCaster\r\n  tactCharacter CTactCharacter RECORD\r\n");
    const size_t characterEnd = text.find("  END_OF_CTactCharacter\r\n  visibilityManager CVisibilityManager RECORD\r\n");
    ASSERT_NE(character, std::string::npos) << text;
    ASSERT_NE(characterEnd, std::string::npos) << text;
    const size_t from = character + std::string("  END_OF_AuraCaster\r\n").size();
    const size_t to = characterEnd + std::string("  END_OF_CTactCharacter\r\n").size();
    CTactUnit old;
    old.tactCharacter.speed = 1.0f;
    EXPECT_EQ(Load(old, text.substr(0, from) + text.substr(to), "unit"), MDS_NAME_MISMATCH);
    EXPECT_EQ(old.tactCharacter.speed, 1.0f);
}

}   // namespace

namespace {

// A soldier with an animated humanoid body (no skeleton: the body's state alone) and his unit.
struct BodyFixture
{
    BodyFixture()
    {
        soldier.humanoid = true;
        auto body = std::make_unique<CHumanoidAnimSubject>();
        body->GetHumanoidSubject()->lookSpeed = 0.25f;
        body->GetHumanoidSubject()->breathPeriod = 1234;
        soldier.animSubject = std::move(body);
        unit.isHumanoid = true;
    }
    ~BodyFixture() { unit.placed = false; }
    CStratUnit soldier{RACE_HUMAN, 1, 0};
    CTactUnit unit{nullptr, 0, &soldier};
};

CHumanoidSubject* HumanoidOf(IAnimSubject* subject)
{
    auto* body = dynamic_cast<CHumanoidAnimSubject*>(subject);
    return body ? body->GetHumanoidSubject() : nullptr;
}

}   // namespace

// A placed unit's record ends with its soldier's body: the HUMANOID block after the unit's last
// key; the load holds the body until the unit is attached to a soldier, who then animates it, and
// the unit saved again writes the same text. An unplaced unit writes no block.
TEST(TactRecords, APlacedUnitCarriesItsSoldiersBodyInItsRecord)
{
    BodyFixture saved;
    saved.unit.placed = true;
    const std::string text = Save(saved.unit, "");
    const size_t ai = text.find("END_OF_SquadAI\r\n");
    const size_t block = text.find("HUMANOID\r\n", ai);
    ASSERT_NE(block, std::string::npos) << text;
    // The block stands on the line after the unit's last key.
    const size_t next = text.find("\r\n", ai) + 2;
    EXPECT_EQ(text.substr(next, block - next).find_first_not_of(' '), std::string::npos) << text.substr(ai);
    EXPECT_EQ(text.substr(text.size() - 34), "END_OF_HUMANOID\r\nEND_OF_TactUnit\r\n");
    // The inner plan record bears the unit's type name and closes before "id".
    EXPECT_EQ(text.find("TactUnit RECORD\r\n  PTR 1\r\n  plan TactUnit RECORD\r\n"), 0u) << text.substr(0, 200);
    EXPECT_LT(text.find("  plan TactUnit RECORD\r\n"), text.find("  END_OF_TactUnit\r\n  id INT 0\r\n"));

    // The soldier outlives the unit, which lets go of him when it dies.
    CStratUnit soldier(RACE_HUMAN, 1, 0);
    soldier.humanoid = true;
    CTactUnit loaded;
    ASSERT_EQ(Load(loaded, text, ""), 0);
    ASSERT_NE(HumanoidOf(loaded.heldSubject.get()), nullptr);
    EXPECT_EQ(HumanoidOf(loaded.heldSubject.get())->lookSpeed, 0.25f);
    EXPECT_EQ(HumanoidOf(loaded.heldSubject.get())->breathPeriod, 1234u);

    IAnimSubject* held = loaded.heldSubject.get();
    loaded.AttachStratUnit(&soldier);
    EXPECT_EQ(loaded.heldSubject, nullptr);
    EXPECT_EQ(soldier.animSubject.get(), held);
    EXPECT_EQ(Save(loaded, ""), text);
    loaded.placed = false;

    BodyFixture away;
    const std::string unplaced = Save(away.unit, "");
    EXPECT_EQ(unplaced.find("HUMANOID"), std::string::npos);
    const std::string tail = "END_OF_SquadAI\r\nEND_OF_TactUnit\r\n";
    EXPECT_EQ(unplaced.substr(unplaced.size() - tail.size()), tail);
}

// What the body's block meets on a load: a placed unit saved without a body reads on and holds
// none; a HUMANOID block under a non-humanoid unit is not its kind's and fails the record; a body
// of another kind than the soldier's is not handed to him (reported).
TEST(TactRecords, AUnitsBodyBlockIsReadOnlyAsItsKind)
{
    BodyFixture saved;
    saved.unit.placed = true;
    const std::string text = Save(saved.unit, "");
    saved.soldier.animSubject.reset();
    const std::string bodiless = Save(saved.unit, "");
    ASSERT_EQ(bodiless.find("HUMANOID"), std::string::npos);

    CTactUnit plain;
    ASSERT_EQ(Load(plain, bodiless + "next", ""), 0);
    EXPECT_EQ(plain.heldSubject, nullptr);
    plain.placed = false;

    // A unit without a plan to run does not read.
    CTactUnit planless;
    EXPECT_EQ(Load(planless, Replaced(text, "PTR 1\r\n  plan TactUnit", "PTR 0\r\n  plan TactUnit"), ""),
              MDS_ELEMENT_FAILED);
    planless.placed = false;

    CTactUnit creature;
    EXPECT_EQ(Load(creature, Replaced(text, "isHumanoid BOOL TRUE", "isHumanoid BOOL FALSE"), ""), MDS_NAME_MISMATCH);
    EXPECT_EQ(creature.heldSubject, nullptr);
    creature.placed = false;

    CStratUnit beast(RACE_HUMAN, 1, 0);
    beast.humanoid = false;
    CTactUnit loaded;
    ASSERT_EQ(Load(loaded, text, ""), 0);
    olk::CAssertReturnScope returning;
    loaded.AttachStratUnit(&beast);
    EXPECT_EQ(beast.animSubject, nullptr);
    EXPECT_EQ(loaded.heldSubject, nullptr);
    loaded.placed = false;
}

// The building a unit stands in is the tree's node: the unit writes it with its subtree, a load
// holds the node it read until the tree's node takes its place.
TEST(TactRecords, AUnitNamesItsBuildingAndGivesUpTheReadOneForTheTrees)
{
    CNodeInfoBuilding tree;
    tree.level = 2;
    CTactUnit unit;
    unit.SetBuildingNode(&tree);
    const std::string text = Save(unit, "");
    EXPECT_NE(text.find("  PTR 1\r\n  buildingNodeInfo NodeInfoBuilding RECORD\r\n"), std::string::npos) << text;

    CTactUnit loaded;
    ASSERT_EQ(Load(loaded, text, ""), 0);
    ASSERT_NE(loaded.readBuildingNodeInfo, nullptr);
    EXPECT_EQ(loaded.GetBuildingNode(), loaded.readBuildingNodeInfo.get());
    EXPECT_EQ(Save(loaded, ""), text);
    loaded.SetBuildingNode(&tree);
    EXPECT_EQ(loaded.readBuildingNodeInfo, nullptr);
    EXPECT_EQ(loaded.GetBuildingNode(), &tree);

    unit.SetBuildingNode(nullptr);
    EXPECT_NE(Save(unit, "").find("  unPlaceRequested BOOL FALSE\r\n  PTR 0\r\n  unitInfo SUnitInfo"), std::string::npos);
}

// The parameters' id counter after a load: the saved "lastId" when it stands above the ids read,
// else one above the highest id read.
TEST(TactRecords, TheParameterCounterEndsAboveEveryLoadedParameter)
{
    CAttackParam param;
    param.id = 7;
    CActionParam::SetNextId(120);
    const std::string text = Save(param, "attackParam");
    ASSERT_NE(text.find("    lastId INT 120\r\n    id INT 7\r\n    type INT 1\r\n"), std::string::npos) << text;
    struct Case
    {
        const char* id;
        int counter;
    };
    for (const Case& c : {Case{"7", 120}, Case{"119", 120}, Case{"120", 121}, Case{"500", 501}}) {
        CActionParam::SetNextId(3);
        CAttackParam loaded;
        ASSERT_EQ(Load(loaded, Replaced(text, "id INT 7", std::string("id INT ") + c.id), "attackParam"), 0);
        EXPECT_EQ(CActionParam::PeekNextId(), c.counter) << c.id;
        EXPECT_EQ(CAttackParam().id, c.counter) << c.id;
    }
}

// A registration writes its parameter's slot only when it holds its own parameter ("fromAttackParamId"
// 0): with none the slot reads "PTR 0" and loads empty; one that refers to a plan's parameter (id 7)
// writes no "attackParam" at all, and its load leaves the link to the fix-up after the load.
TEST(TactRecords, ARegistrationWritesItsParameterSlotOnlyWhenItOwnsOne)
{
    struct Case
    {
        const char* name;
        int fromAttackParamId;
        bool borrowed;
        const char* expected;   // the lines after the registration's head
    };
    const Case cases[] = {
        {"its own, none", 0, false, "  fromAttackParamId INT 0\r\n  PTR 0\r\n  fromUnitId INT 2\r\n"},
        {"a plan's", 7, true, "  fromAttackParamId INT 7\r\n  fromUnitId INT 2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAttackParam planned;
        planned.id = 7;
        CAttackReg reg;
        reg.fromAttackParamId = c.fromAttackParamId;
        reg.fromUnitId = 2;
        if (c.borrowed)
            reg.SetBorrowedParam(&planned);
        const std::string text = Save(reg, "");
        EXPECT_EQ(text.find("CAttackReg RECORD\r\n"), 0u) << text;
        EXPECT_EQ(text.find(c.expected), std::string("CAttackReg RECORD\r\n").size()) << text;
        EXPECT_EQ(text.find("attackParam"), std::string::npos) << text;

        // Read over a registration that owned a parameter: the owned one goes, no link is made.
        CAttackReg back;
        back.SetOwnedParam(std::make_unique<CAttackParam>());
        ASSERT_EQ(Load(back, text, ""), 0);
        EXPECT_EQ(back.fromAttackParamId, c.fromAttackParamId);
        EXPECT_EQ(back.GetParam(), nullptr);
        EXPECT_FALSE(back.OwnsParam());
        EXPECT_EQ(Save(back, ""), text);
    }
}
