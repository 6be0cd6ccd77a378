// The records a save game carries for the shell: the save description SAVE_INFO (part "info") and
// the game root's record "ZUNGame" with the tutorial state (part "zun_game").

#include "game/configdb/tables/TutorialList.h"
#include "game/items/Equipment.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/app/GameLayerSeams.h"
#include "game/shell/saves/SSaveInfo.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/game/shell/ShellTestApp.h"
#include "tests/support/MDSTextStreams.h"
#include "tests/support/VfsFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Compares the text that the shell's save records produce with literal blocks, then reads such
// text back into changed or fresh objects. GameFixture starts the application and supplies the
// game root and its topic list, while the SAVE_INFO tests need only an SSaveInfo. WrittenRoot and
// WrittenInfo collect output in memory, and mdstest::Reading and ReadInfo take the opposite way.
// The archive tests store the text as a named part first and load it from there. Mission stands in
// for the current mission, of which the record keeps the id. A last test checks the starting store
// amounts of a new game.
class Mission : public CShellMission
{
public:
    explicit Mission(int id) : m_id(id) {}
    int GetId() const override { return m_id; }

private:
    int m_id;
};

// Ends each line with CR LF, the last one too, so a comparison with written text also checks the
// final line end.
std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// A failed save is only recorded, not fatal, so the caller still gets whatever text was produced
// and can compare it.
std::string WrittenRoot(CGameRoot& root, int passMask)
{
    MDSTextOutStream out(false);
    EXPECT_EQ(root.SaveToStream(&out, passMask), 0);
    // Copies by pointer and length while the stream still exists; the returned string does not
    // depend on it afterwards.
    return std::string(out.MemoryText(), out.MemoryTextLength());
}

// The example of a save with the current mission 3 and two topics.
const std::string EXAMPLE = Join({
    "ZUNGame RECORD",
    "  mission INT 3",
    "  PTR 1",
    "  tutorialTemplateList Tutorial RECORD",
    "    ListOfTutorial ARRAY 2",
    "      SubTutorial RECORD",
    "        processed BOOL TRUE",
    "        currentPage INT 0",
    "      END_OF_SubTutorial",
    "      SubTutorial RECORD",
    "        processed BOOL FALSE",
    "        currentPage INT -1",
    "      END_OF_SubTutorial",
    "    END_OF_ListOfTutorial",
    "    processQueue ARRAY 1",
    "    INT 1",
    "    \"END_OF_processQueue\"",
    "    tutorialEnabled BOOL TRUE",
    "    canShowTutorial BOOL FALSE",
    "  END_OF_Tutorial",
    "END_OF_ZUNGame",
});

struct GameFixture
{
    // When the start fails, root and topics stay null, so a test has to assert started before it
    // uses either. The game root must be created before it can be fetched, and the topic list
    // comes from the root.
    GameFixture()
    {
        started = shell.Start([](ConfigFile& config) { config.SetBool("nointro", true); });
        if (!started)
            return;
        shell.game->CreateGameRoot();
        root = shell.game->GetGameRoot();
        topics = root->GetTutorialList();
    }
    // The example's state: two topics, the first shown at page 0, topic 1 waiting.
    void SetExampleState()
    {
        // Cuts the configured list down to two topics. Topic 1 is not set here: the FALSE and -1
        // that EXAMPLE shows for it are the state it has after the start.
        topics->Topics().resize(2);
        topics->GetTopic(0).processed = true;
        topics->GetTopic(0).currentPage = 0;
        // Written as "processQueue ARRAY 1" and then "INT 1": the first 1 is the number of
        // entries, the second is the waiting topic's index.
        topics->ProcessQueue() = {1};
        topics->SetEnabled(true);
        topics->SetCanShowTutorial(false);
        root->SetMission(&mission);
    }

    ShellTestApp shell;
    bool started = false;
    CGameRoot* root = nullptr;
    CTutorialList* topics = nullptr;
    // The id has to match the line "mission INT 3" of EXAMPLE. The root is given the address of
    // this member.
    Mission mission{3};
};

// Writes the example state, overwrites it with other values and loads the text again, so both
// directions are checked against the same literal.
TEST(SaveRecords, GameRootRecordIsTheExampleAndReadsBack)
{
    GameFixture fixture;
    ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
    ASSERT_NE(fixture.topics, nullptr);
    fixture.SetExampleState();
    EXPECT_EQ(WrittenRoot(*fixture.root, lsmState), EXAMPLE);

    // Read into a fresh state with tutorials switched off: the saved flag gives way to the option.
    fixture.topics->ProcessQueue().clear();
    fixture.topics->GetTopic(0).processed = false;
    // Page 7, the unprocessed topic, the empty queue and the show flag all differ from EXAMPLE, so
    // the checks below pass only if the load really sets them.
    fixture.topics->GetTopic(0).currentPage = 7;
    fixture.topics->SetCanShowTutorial(true);
    fixture.topics->SetEnabled(false);
    // No mission object is set any more, so the id 3 expected after the load has to come from the
    // record.
    fixture.root->SetMission(nullptr);
    mdstest::Reading reading(EXAMPLE, true);
    ASSERT_EQ(fixture.root->LoadSave(lsLoad | lsOpen | lsClose, &reading.stream, "", lsmState), 0);
    EXPECT_EQ(fixture.root->GetMissionId(), 3);
    EXPECT_TRUE(fixture.topics->GetTopic(0).processed);
    EXPECT_EQ(fixture.topics->GetTopic(0).currentPage, 0);
    EXPECT_EQ(fixture.topics->ProcessQueue(), std::vector<int>{1});
    EXPECT_FALSE(fixture.topics->CanShowTutorial());
    // EXAMPLE says tutorialEnabled TRUE, yet the FALSE set before the load stays. The flag
    // canShowTutorial just above is taken from the save.
    EXPECT_FALSE(fixture.topics->IsEnabled());
    EXPECT_EQ(fixture.topics->Count(), 2);
}

// Only the saved-state pass touches the record: with the configuration pass it is neither written nor
// read.
TEST(SaveRecords, GameRootRecordNeedsTheStatePass)
{
    GameFixture fixture;
    ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
    fixture.SetExampleState();
    EXPECT_EQ(WrittenRoot(*fixture.root, lsmTemplate), "");
    // This text is no valid record, so a result of 0 shows that the load left it unparsed.
    mdstest::Reading reading("garbage", true);
    EXPECT_EQ(fixture.root->LoadSave(lsLoad | lsOpen | lsClose, &reading.stream, "", lsmTemplate), 0);
}

// Tag 0 loads no tutorial state and leaves the game with the database's list.
TEST(SaveRecords, TagZeroKeepsTheDatabaseList)
{
    GameFixture fixture;
    ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
    fixture.SetExampleState();
    // With PTR 0 no tutorialTemplateList block follows; the closer comes directly after the tag.
    // The mission id -1 is read back as it stands.
    const std::string text = Join({"ZUNGame RECORD", "  mission INT -1", "  PTR 0", "END_OF_ZUNGame"});
    mdstest::Reading reading(text, true);
    ASSERT_EQ(fixture.root->LoadSave(lsLoad | lsOpen | lsClose, &reading.stream, "", lsmState), 0);
    // Compares the pointer, so the list must be the same object and not an equal copy. The queue
    // {1} from SetExampleState must survive as well.
    EXPECT_EQ(fixture.root->GetTutorialList(), fixture.topics);
    EXPECT_EQ(fixture.topics->ProcessQueue(), std::vector<int>{1});
    EXPECT_EQ(fixture.root->GetMissionId(), -1);
}

// A save with more topics than the configuration appends them; the state of topics it lacks stays.
TEST(SaveRecords, TopicCountsOfSaveAndConfigurationDiffer)
{
    GameFixture fixture;
    ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
    const int configured = fixture.topics->Count();
    // Topic 2 must exist in the configuration, since it is the first one that the two-topic save
    // does not cover.
    ASSERT_GE(configured, 3);
    // The record carries no topic names, so the name has to stay as configured while processed and
    // currentPage are loaded into the same topic.
    const olk::CAString firstName = fixture.topics->GetTopic(0).name;
    fixture.topics->GetTopic(2).processed = true;
    std::string text = EXAMPLE;   // two topics
    mdstest::Reading fewer(text, true);
    ASSERT_EQ(fixture.root->LoadSave(lsLoad | lsOpen | lsClose, &fewer.stream, "", lsmState), 0);
    EXPECT_EQ(fixture.topics->Count(), configured);
    EXPECT_TRUE(fixture.topics->GetTopic(2).processed);
    EXPECT_EQ(fixture.topics->GetTopic(0).name, firstName);

    // Now the save is the longer one: one topic is left in the list, and the load has to add the
    // second.
    fixture.topics->Topics().resize(1);
    mdstest::Reading more(text, true);
    ASSERT_EQ(fixture.root->LoadSave(lsLoad | lsOpen | lsClose, &more.stream, "", lsmState), 0);
    ASSERT_EQ(fixture.topics->Count(), 2);
    EXPECT_EQ(fixture.topics->GetTopic(1).currentPage, -1);
}

// Parts of a save that a player can edit: each fails the load with its reason logged, no crash.
TEST(SaveRecords, CraftedGamePartsFailTheLoad)
{
    GameFixture fixture;
    ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
    const std::string longName(1 << 20, 'A');
    struct Case { const char* what; std::string text; };
    // Each text breaks off or goes wrong at another step: the topic count, the queue count after
    // an empty topic list, the closer, the PTR tag, a field name, the record name, or the very
    // first token. The counts 2000000000 and 99999 have far fewer elements behind them than they
    // announce, so a reader must not rely on them for the size of its lists.
    const Case cases[] = {
        {"count larger than the input", Join({"ZUNGame RECORD", "  mission INT 3", "  PTR 1",
                                               "  tutorialTemplateList Tutorial RECORD",
                                               "    ListOfTutorial ARRAY 2000000000"})},
        {"negative count", Join({"ZUNGame RECORD", "  mission INT 3", "  PTR 1",
                                  "  tutorialTemplateList Tutorial RECORD", "    ListOfTutorial ARRAY -4"})},
        {"queue count too large", Join({"ZUNGame RECORD", "  mission INT 3", "  PTR 1",
                                         "  tutorialTemplateList Tutorial RECORD",
                                         "    ListOfTutorial ARRAY 0", "    END_OF_ListOfTutorial",
                                         "    processQueue ARRAY 99999", "    INT 1"})},
        {"missing closer", Join({"ZUNGame RECORD", "  mission INT 3", "  PTR 0"})},
        {"wrong closer", Join({"ZUNGame RECORD", "  mission INT 3", "  PTR 0", "END_OF_Other"})},
        {"no PTR", Join({"ZUNGame RECORD", "  mission INT 3", "  tutorialTemplateList Tutorial RECORD"})},
        {"1 MB name", "ZUNGame RECORD\r\n  " + longName + " INT 3\r\n"},
        {"1 MB record", longName + " RECORD\r\n"},
        {"empty", ""},
    };
    olk::CFatVirtualFileSystem archive("save.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE, 4096, 1024, 64);
    ASSERT_TRUE(archive.IsValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteVfsFile(archive, "zun_game", c.text);
        // Only a nonzero result is required here, whereas a part that is absent from the archive
        // must give exactly -1.
        EXPECT_NE(fixture.root->LoadFromArchive(&archive, "zun_game", lsmState), 0);
    }
    EXPECT_EQ(fixture.root->LoadFromArchive(&archive, "missing", lsmState), -1);
    // The same root has been through nine failed loads by now and must still accept a valid
    // record.
    WriteVfsFile(archive, "zun_game", EXAMPLE);
    EXPECT_EQ(fixture.root->LoadFromArchive(&archive, "zun_game", lsmState), 0);
}

// The fingerprint is left unset, so the block written from this has no CONFIG_MD5 line. The file
// name is a literal, in which the non-ASCII letter and the space of the name are both underscores.
SSaveInfo ExampleInfo()
{
    SSaveInfo info;
    info.name.text = olk::CWString(u"Zo\u00eb 1");
    // The NAME line holds the encoded form, so encoding has to follow the assignment of the text.
    info.name.EncodeText();
    info.realTime = 1700000000;
    info.gameTime = 4321;
    info.fileName = "Zo__1";
    info.fileNumber = 2;
    info.saveType = 1;
    return info;
}

std::string WrittenInfo(const SSaveInfo& info)
{
    MDSTextOutStream out(false);
    info.Write(out);
    return std::string(out.MemoryText(), out.MemoryTextLength());
}

// Returns the result of Read unchanged: 0 for a complete block, -1 for a bad one. The loader works
// on the caller's text for the length of this call.
int ReadInfo(const std::string& text, SSaveInfo& info)
{
    olk::CAssertReturnScope returning;
    TextLoader loader(text.data(), text.size());
    return info.Read(loader);
}

// Compares the name both as text and encoded, so a read that fills only one of them is noticed. A
// field added to SSaveInfo is not covered until it is compared here too.
void ExpectSameInfo(const SSaveInfo& a, const SSaveInfo& b)
{
    EXPECT_EQ(a.name.GetText(), b.name.GetText());
    EXPECT_EQ(a.name.encoded, b.name.encoded);
    EXPECT_EQ(a.realTime, b.realTime);
    EXPECT_EQ(a.gameTime, b.gameTime);
    EXPECT_EQ(a.fileName, b.fileName);
    EXPECT_EQ(a.fileNumber, b.fileNumber);
    EXPECT_EQ(a.saveType, b.saveType);
    EXPECT_EQ(a.tablesFingerprint, b.tablesFingerprint);
}

TEST(SaveRecords, SaveInfoBlockWritesItsLinesAndReadsBackInAnyOrder)
{
    const SSaveInfo info = ExampleInfo();
    const std::string written = WrittenInfo(info);
    EXPECT_EQ(written, Join({"SAVE_INFO", "  NAME \"" + std::string(info.name.encoded.c_str()) + "\"",
                             "  REAL_TIME 1700000000", "  GAME_TIME 4321", "  FILENAME \"Zo__1\"",
                             "  FILENAME_NUMBER 2", "  SAVE_TYPE 1", "END_OF_SAVE_INFO"}));
    SSaveInfo back;
    ASSERT_EQ(ReadInfo(written, back), 0);
    ExpectSameInfo(back, info);
    EXPECT_EQ(back.name.GetText(), olk::CWString(u"Zo\u00eb 1"));

    // The same six keys in reverse order and without indentation; the reader may depend on
    // neither.
    const std::string permuted = Join({"SAVE_INFO", "SAVE_TYPE 1", "FILENAME_NUMBER 2", "FILENAME \"Zo__1\"",
                                       "GAME_TIME 4321", "REAL_TIME 1700000000",
                                       "NAME \"" + std::string(info.name.encoded.c_str()) + "\"",
                                       "END_OF_SAVE_INFO"});
    SSaveInfo again;
    ASSERT_EQ(ReadInfo(permuted, again), 0);
    ExpectSameInfo(again, info);

    SSaveInfo partial;
    // The block below has no SAVE_TYPE, so this 0 must still be there afterwards: a missing key
    // leaves its field alone and is no error.
    partial.saveType = 0;
    ASSERT_EQ(ReadInfo(Join({"SAVE_INFO", "GAME_TIME 9", "END_OF_SAVE_INFO"}), partial), 0);
    EXPECT_EQ(partial.saveType, 0);
    EXPECT_EQ(partial.gameTime, 9);
}

TEST(SaveRecords, BadSaveInfoBlocksFailTheRead)
{
    const std::string longName(1 << 20, 'Q');
    // The tokens are separated by spaces alone, without line ends. The texts cover a missing or
    // late opener, a second opener in place of a key, an unknown key, a missing closer and an
    // oversized key. The seventh is the one that reads: its overlong name is accepted, and the "x"
    // after the closer does no harm.
    const std::string cases[] = {
        "",
        "END_OF_SAVE_INFO",
        "NAME \"x\" SAVE_INFO END_OF_SAVE_INFO",
        "SAVE_INFO NAME \"eA==\" SAVE_INFO",
        "SAVE_INFO REAL_TIME 4 UNKNOWN 5 END_OF_SAVE_INFO",
        "SAVE_INFO GAME_TIME 5",
        "SAVE_INFO NAME \"" + longName + "\" END_OF_SAVE_INFO x",
        "SAVE_INFO " + longName + " END_OF_SAVE_INFO",
    };
    int index = 0;
    for (const std::string& text : cases) {
        // The increment happens here, so the trace counts from 0 while the comparison below counts
        // from 1: the text tested as 7 is traced as 6. Adding a text before it means changing that
        // 7.
        SCOPED_TRACE(index++);
        SSaveInfo info;
        const int result = ReadInfo(text, info);
        if (index == 7)
            EXPECT_EQ(result, 0);   // a long (cut) name is still a name
        else
            EXPECT_EQ(result, -1);
    }
}

// The fingerprint of the configuration tables is the last key of the block, written only when the
// save has one; a block without it (an older save) reads with none.
TEST(SaveRecords, SaveInfoFingerprintComesLastAndReadsBack)
{
    SSaveInfo info = ExampleInfo();
    // 32 hex digits in both cases of letters; they must be written and read back without any
    // change of case.
    info.tablesFingerprint = "0123456789abcdef0123456789ABCDEF";
    const std::string written = WrittenInfo(info);
    EXPECT_EQ(written, Join({"SAVE_INFO", "  NAME \"" + std::string(info.name.encoded.c_str()) + "\"",
                             "  REAL_TIME 1700000000", "  GAME_TIME 4321", "  FILENAME \"Zo__1\"",
                             "  FILENAME_NUMBER 2", "  SAVE_TYPE 1",
                             "  CONFIG_MD5 \"0123456789abcdef0123456789ABCDEF\"", "END_OF_SAVE_INFO"}));
    SSaveInfo back;
    ASSERT_EQ(ReadInfo(written, back), 0);
    ExpectSameInfo(back, info);

    SSaveInfo older;
    ASSERT_EQ(ReadInfo(WrittenInfo(ExampleInfo()), older), 0);
    EXPECT_TRUE(older.tablesFingerprint.IsEmpty());
    ExpectSameInfo(older, ExampleInfo());
}

TEST(SaveRecords, BadFingerprintsFailTheRead)
{
    const std::string cases[] = {
        "0123456789abcdef0123456789abcde",     // 31 digits
        "0123456789abcdef0123456789abcdef0",   // 33
        "0123456789abcdef0123456789abcdeg",    // not hex
        "",
        std::string(1 << 20, 'a'),
    };
    for (const std::string& value : cases) {
        // Keeps the trace of the 1 MB value short; the other values have at most 33 characters and
        // appear whole.
        SCOPED_TRACE(value.substr(0, 40));
        SSaveInfo info;
        EXPECT_EQ(ReadInfo(Join({"SAVE_INFO", "CONFIG_MD5 \"" + value + "\"", "END_OF_SAVE_INFO"}), info), -1);
        // A rejected value must not remain in the field either.
        EXPECT_TRUE(info.tablesFingerprint.IsEmpty());
    }
    // Here the input ends right after the key, with no value at all.
    SSaveInfo cut;
    EXPECT_EQ(ReadInfo("SAVE_INFO CONFIG_MD5", cut), -1);
}

TEST(SaveRecords, SaveInfoFromTheArchivePart)
{
    // Declared before the archive, so the relative "save.vfs" is created inside the folder and the
    // archive is destroyed before the folder is.
    ScratchFolder folder;
    olk::CFatVirtualFileSystem archive("save.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE, 256, 1024, 64);
    ASSERT_TRUE(archive.IsValid());
    SSaveInfo info;
    // The archive has no "info" part yet. The same object is then used for the successful read, so
    // the failure must not spoil it.
    EXPECT_EQ(info.ReadFromArchive(&archive), -1);
    WriteVfsFile(archive, "info", WrittenInfo(ExampleInfo()));
    ASSERT_EQ(info.ReadFromArchive(&archive), 0);
    ExpectSameInfo(info, ExampleInfo());
}

} // namespace

namespace {

// The store of a new game: "start_quant" pieces, times the count of a one-piece Ammo part.
TEST(CGameRoot, NewGameAmounts)
{
    struct Case { int startQuant; bool ammo; bool onePiece; int quantity; int amount; };
    // Only a one-piece Ammo part multiplies: 3 pieces of 10 give 30, the same record without
    // onePiece stays at 3, and 0 pieces give 0. The first row has no Ammo part, so its 2 is taken
    // as it is.
    const Case cases[] = {
        {2, false, false, 0, 2}, {3, true, true, 10, 30}, {3, true, false, 10, 3}, {0, true, true, 10, 0},
    };
    for (const Case& c : cases) {
        Equipment record;
        record.startQuant = c.startQuant;
        if (c.ammo) {
            record.ammo = std::make_shared<Ammo>();
            record.ammo->onePiece = c.onePiece;
            record.ammo->quantity = c.quantity;
        }
        EXPECT_EQ(CGameRoot::NewGameAmount(record), c.amount) << c.startQuant << " " << c.onePiece;
    }
}

} // namespace
