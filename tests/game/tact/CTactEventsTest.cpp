// The mission's tactical events and event scripts: the event file and the cutscene scripts it
// names are read through an archive, the passed flags travel by position in a save, and crafted
// files fail with the record codes and keep what was read before the fault.

#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/story/CTactEvents.h"

#include "game/tact/core/CTactGame.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/olk/ArchiveTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/VfsFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a definitions file in memory, one record per pair, with the ARRAY count taken from the
// vector so that head and records agree. Later tests damage this text by searching for pieces such
// as "id INT 2" or "ARRAY 2", so a change of spelling or spacing here also moves their targets.
std::string EventFile(const std::vector<std::pair<int, std::string>>& events)
{
    std::string text = "TactEvent RECORD\r\n  ListOfTactEvent ARRAY " + std::to_string(events.size()) + "\r\n";
    for (const auto& [id, name] : events)
        text += "    SubTactEvent RECORD\r\n      id INT " + std::to_string(id) + "\r\n      _event_name STR \"" + name +
                "\"\r\n    END_OF_SubTactEvent\r\n";
    return text + "  END_OF_ListOfTactEvent\r\nEND_OF_TactEvent\r\n";
}

// The entries carry neither id nor name, so an entry's position is its only link to an event. The
// array name also differs from the one in the definitions: tactEventList here, ListOfTactEvent
// there.
std::string SavedFlags(const std::vector<bool>& flags)
{
    std::string text = "TactEvent RECORD\r\n  tactEventList ARRAY " + std::to_string(flags.size()) + "\r\n";
    for (bool passed : flags)
        text += std::string("    SubTactEvent RECORD\r\n      isPassed BOOL ") + (passed ? "TRUE" : "FALSE") +
                "\r\n    END_OF_SubTactEvent\r\n";
    return text + "  END_OF_tactEventList\r\nEND_OF_TactEvent\r\n";
}

// Two threads, of three and two actions. The first "ARRAY 2" in the text is the thread count,
// which the damaged copies rely on, and the lower-case "end" is there to be read as an unknown
// keyword.
const char SCRIPT[] = "Script RECORD\r\n  Name STR \"Intro\"\r\n  ListOfThreads ARRAY 2\r\n"
                      "    Thread RECORD\r\n      ListOfAction ARRAY 3\r\n"
                      "        Action RECORD\r\n          Keyword STR \"ACTOR\"\r\n          Params ARRAY 1\r\n"
                      "            STR \"Mark\"\r\n          END_OF_Params\r\n        END_OF_Action\r\n"
                      "        Action RECORD\r\n          Keyword STR \"SAY\"\r\n          Params ARRAY 1\r\n"
                      "            STR \"Hello\"\r\n          END_OF_Params\r\n        END_OF_Action\r\n"
                      "        Action RECORD\r\n          Keyword STR \"RAISE\"\r\n          Params ARRAY 1\r\n"
                      "            STR \"said\"\r\n          END_OF_Params\r\n        END_OF_Action\r\n"
                      "      END_OF_ListOfAction\r\n    END_OF_Thread\r\n"
                      "    Thread RECORD\r\n      ListOfAction ARRAY 2\r\n"
                      "        Action RECORD\r\n          Keyword STR \"SYNC\"\r\n          Params ARRAY 1\r\n"
                      "            STR \"said\"\r\n          END_OF_Params\r\n        END_OF_Action\r\n"
                      "        Action RECORD\r\n          Keyword STR \"end\"\r\n          Params ARRAY 0\r\n"
                      "          END_OF_Params\r\n        END_OF_Action\r\n"
                      "      END_OF_ListOfAction\r\n    END_OF_Thread\r\n"
                      "  END_OF_ListOfThreads\r\nEND_OF_Script\r\n";

std::string ScriptList(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string text =
        "TactEventScript RECORD\r\n  ListOfTactEventScript ARRAY " + std::to_string(entries.size()) + "\r\n";
    // Ids run from 1 in list order. Paths go in unescaped, so a backslash in an entry reaches the
    // file as a single backslash.
    int id = 1;
    for (const auto& [eventName, path] : entries)
        text += "    SubTactEventScript RECORD\r\n      id INT " + std::to_string(id++) + "\r\n      _event_name STR \"" +
                eventName + "\"\r\n      script STR \"" + path + "\"\r\n    END_OF_SubTactEventScript\r\n";
    return text + "  END_OF_ListOfTactEventScript\r\nEND_OF_TactEventScript\r\n";
}

// Opens, reads and closes one record from memory and hands back the code of LoadSave, so callers
// can check failures as well as successes. The mask picks which half is read: lsmTemplate for the
// definitions, lsmState for the saved flags.
template <class Root>
int LoadText(Root& root, const std::string& text, int mask, bool strict = false)
{
    olk::CAssertReturnScope returning;
    TextLoader reader(text.data(), text.size());
    CMDSStream stream(&reader);
    stream.SetStrictReading(strict);
    return root.LoadSave(lsLoad | lsOpen | lsClose, &stream, "", mask);
}

// A failed save is reported with EXPECT, since gtest's ASSERT macros need a function returning
// void. The text written up to then is still returned.
template <class Root>
std::string SaveText(Root& root, int mask)
{
    MDSTextOutStream writer(false);
    CMDSStream stream(&writer);
    EXPECT_EQ(root.LoadSave(lsSave | lsOpen | lsClose, &stream, "", mask), 0);
    // The text is copied out with its explicit length, because the writer that holds it is
    // destroyed on return.
    return std::string(writer.MemoryText(), writer.MemoryTextLength());
}

// An archive in a scratch folder holding the files, opened for reading.
class EventArchive
{
public:
    explicit EventArchive(const std::map<std::string, std::string>& files)
    {
        {
            // This local archive hides the member of the same name and lives only in the inner
            // block. Its destructor runs at the closing brace, so the writer is gone before the
            // same file is opened for reading below.
            olk::CFatVirtualFileSystem archive("Events.vfs", MODE_CREATE, 8192, 1024, 512);
            EXPECT_TRUE(archive.IsValid());
            for (const auto& [path, bytes] : files) {
                // Everything before the last slash is made as a folder first:
                // "Tactical/Scripts/Intro.txt" needs "Tactical/Scripts", while "s.txt" has no
                // slash and goes in without one. Only forward slashes are looked for, so the keys
                // of the map must use them.
                const size_t slash = path.find_last_of('/');
                if (slash != std::string::npos)
                    archive.ForceDir(path.substr(0, slash).c_str());
                WriteVfsFile(archive, path.c_str(), bytes);
            }
        }
        archive = std::make_unique<olk::CFatVirtualFileSystem>("Events.vfs", MODE_READ);
        EXPECT_TRUE(archive->IsValid());
    }

    ScratchFolder folder;   // made first: the archive lies in it
    // Members are destroyed in reverse order, so the archive is released before the folder's
    // destructor runs. Swapping the two declarations would break both ends.
    std::unique_ptr<olk::CFatVirtualFileSystem> archive;
};

}   // namespace

TEST(TactEvents, TwoEventsOfOneNamePassOnlyTheFirst)
{
    TactEvent list;
    ASSERT_EQ(LoadText(list, EventFile({{1, "Landing"}, {2, "Landing"}, {3, "landing"}}), lsmTemplate), 0);
    ASSERT_EQ(list.events.size(), 3u);
    EXPECT_EQ(list.FindByName("Landing"), 0);
    EXPECT_EQ(list.FindByName("landing"), 2);   // exact comparison
    // "Land" is the start of two names here, so a prefix comparison would wrongly find index 0.
    EXPECT_EQ(list.FindByName("Land"), -1);

    // Starts as true so that the check after the first call proves Pass wrote false, the state
    // before the call, rather than leaving the variable alone.
    bool wasPassed = true;
    EXPECT_EQ(list.Pass("Landing", &wasPassed), 0);
    EXPECT_FALSE(wasPassed);
    // The second call finds index 0 again instead of moving on to the unpassed event of the same
    // name. Index 1 can therefore not be reached by name.
    EXPECT_EQ(list.Pass("Landing", &wasPassed), 0);
    EXPECT_TRUE(wasPassed);
    EXPECT_TRUE(list.events[0].isPassed);
    EXPECT_FALSE(list.events[1].isPassed);
    EXPECT_FALSE(list.events[2].isPassed);
    // The variable still holds true from the call before, so the false below shows that Pass
    // writes it even when no event is found.
    EXPECT_EQ(list.Pass("Nothing", &wasPassed), -1);
    EXPECT_FALSE(wasPassed);
}

TEST(TactEvents, SavedFlagsGoOntoTheEventsByPosition)
{
    TactEvent list;
    ASSERT_EQ(LoadText(list, EventFile({{1, "A"}, {2, "B"}, {3, "C"}}), lsmTemplate), 0);
    // A flag left alone must differ from a fresh event's false, or the short save below could not
    // show that event 2 was skipped.
    list.events[2].isPassed = true;

    // A save with fewer entries leaves the rest as they were; names and ids are not touched.
    ASSERT_EQ(LoadText(list, SavedFlags({true, false}), lsmState, true), 0);
    ASSERT_EQ(list.events.size(), 3u);
    EXPECT_TRUE(list.events[0].isPassed);
    EXPECT_FALSE(list.events[1].isPassed);
    EXPECT_TRUE(list.events[2].isPassed);
    EXPECT_STREQ(list.events[1]._event_name.c_str(), "B");
    EXPECT_EQ(list.events[1].id, 2);

    // A save with more entries than the list: the extra ones are dropped, not made nameless events.
    ASSERT_EQ(LoadText(list, SavedFlags({false, true, false, true, true}), lsmState, true), 0);
    ASSERT_EQ(list.events.size(), 3u);
    EXPECT_FALSE(list.events[0].isPassed);
    EXPECT_TRUE(list.events[1].isPassed);
    EXPECT_FALSE(list.events[2].isPassed);
}

TEST(TactEvents, EventFileAndSavedFlagsRoundTripByteIdentical)
{
    TactEvent made;
    made.events.resize(2);
    made.events[0].id = 4;
    made.events[0]._event_name = "First landing on Earth";
    made.events[1].id = 9;
    made.events[1]._event_name = "Basics of combat";
    const std::string file = SaveText(made, lsmTemplate);
    TactEvent list;
    ASSERT_EQ(LoadText(list, file, lsmTemplate), 0);
    // Writing the list that was read must give the same bytes, so a field lost or reformatted on
    // the way in shows up here.
    EXPECT_EQ(SaveText(list, lsmTemplate), file);
    // The two masks split the fields between them: definitions hold no flags, and the saved state
    // checked below holds no names.
    EXPECT_EQ(file.find("isPassed"), std::string::npos);

    list.events[1].isPassed = true;
    const std::string saved = SaveText(list, lsmState);
    EXPECT_EQ(saved.find("_event_name"), std::string::npos);
    EXPECT_NE(saved.find("tactEventList ARRAY 2"), std::string::npos);
    TactEvent restored;
    // Definitions must come first. Saved entries beyond the end of the list are dropped, so
    // loading the state into an empty list would restore nothing.
    ASSERT_EQ(LoadText(restored, file, lsmTemplate), 0);
    ASSERT_EQ(LoadText(restored, saved, lsmState, true), 0);
    EXPECT_FALSE(restored.events[0].isPassed);
    EXPECT_TRUE(restored.events[1].isPassed);
    EXPECT_EQ(SaveText(restored, lsmState), saved);
}

TEST(TactEvents, EmptyListWritesItsHeadAndClosingLine)
{
    TactEvent list;
    const std::string text = SaveText(list, lsmTemplate);
    // An empty list is still a complete record with a count of 0, which is what lets the read
    // below succeed and clear the two events put there beforehand.
    EXPECT_NE(text.find("ListOfTactEvent ARRAY 0"), std::string::npos) << text;
    EXPECT_NE(text.find("END_OF_ListOfTactEvent"), std::string::npos) << text;
    TactEvent read;
    read.events.resize(2);   // reading the definitions starts from an empty list
    ASSERT_EQ(LoadText(read, text, lsmTemplate), 0);
    EXPECT_TRUE(read.events.empty());
}

TEST(TactEvents, ScriptEntryWithStateMaskWritesAndReadsNothing)
{
    SubTactEventScript entry;   // the cutscene performer's entry
    entry.id = 3;
    entry._event_name = "E";
    entry.script = "s.txt";
    MDSTextOutStream writer(false);
    CMDSStream out(&writer);
    EXPECT_EQ(entry.LoadSave(lsSave | lsOpen | lsClose, &out, "", lsmState), 0);
    EXPECT_EQ(writer.MemoryTextLength(), 0u);

    // Parsing this text as a record could not succeed, so the result 0 below shows that the state
    // mask makes the entry return before it reads the stream.
    const std::string text = "garbage that is no record";
    TextLoader reader(text.data(), text.size());
    CMDSStream in(&reader);
    EXPECT_EQ(entry.LoadSave(lsLoad | lsOpen | lsClose, &in, "", lsmState), 0);
    EXPECT_EQ(entry.id, 3);
    EXPECT_STREQ(entry.script.c_str(), "s.txt");
}

TEST(TactEvents, CraftedEventFilesFailWithTheirCodesKeepingWhatWasRead)
{
    const std::string good = EventFile({{1, "A"}, {2, "B"}});
    struct Case
    {
        const char* what;
        std::string text;
        int result;
        // Number of events expected in the list after the failure: those read whole before the
        // fault.
        size_t kept;
    };
    std::string badElement = good;
    // The id value 2 occurs only in the second element, so the first stays intact. The replacement
    // has the same eight characters in length and spoils just the field name.
    badElement.replace(badElement.find("id INT 2"), 8, "xx INT 2");
    std::string noArray = good;
    noArray.replace(noArray.find("ARRAY"), 5, "ARRAZ");
    std::string wrongName = good;
    // The first match is the opening line of the list. The closing line, which contains the same
    // name, keeps its spelling.
    wrongName.replace(wrongName.find("ListOfTactEvent"), 15, "ListOfTactEvenX");
    std::string negative = good;
    negative.replace(negative.find("ARRAY 2"), 7, "ARRAY -1");
    std::string huge = good;
    huge.replace(huge.find("ARRAY 2"), 7, "ARRAY 1000000000");
    // Both impossible counts are expected to keep 0 events although two good records follow, so
    // the count has to be refused before elements are taken. The truncated text ends right after
    // "id ", with the first event already complete.
    const Case cases[] = {
        {"a bad second element", badElement, MDS_ELEMENT_FAILED, 1},
        {"no ARRAY", noArray, MDS_NO_ARRAY, 0},
        {"a wrong list name", wrongName, MDS_NAME_MISMATCH, 0},
        {"count -1", negative, MDS_ELEMENT_FAILED, 0},
        {"count 10^9", huge, MDS_ELEMENT_FAILED, 0},
        {"truncated in the second element", good.substr(0, good.find("id INT 2") + 3), MDS_ELEMENT_FAILED, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TactEvent list;
        EXPECT_EQ(LoadText(list, c.text, lsmTemplate), c.result);
        ASSERT_EQ(list.events.size(), c.kept);
        // Index 0 exists only where something was kept, and the ASSERT above ends the test if the
        // size is not the expected one.
        if (c.kept)
            EXPECT_STREQ(list.events[0]._event_name.c_str(), "A");
    }
}

TEST(TactEvents, ScriptListReadsTheScriptFilesThroughTheArchive)
{
    // The first and third entries share an event name and a file, one written with a backslash and
    // one with a slash. The second names a file that is not in the archive.
    EventArchive files({{"Lists/Scripts.txt",
                         ScriptList({{"First landing on Earth", "Scripts\\Intro.txt"},
                                     {"Basics of combat", "Scripts/Missing.txt"},
                                     {"First landing on Earth", "Scripts/Intro.txt"}})},
                        {"Scripts/Intro.txt", SCRIPT}});
    CCutscenePerformer scripts;
    scripts.AddEntry(SubTactEventScript());   // reading the list starts from an empty one
    scripts.ReadList(files.archive.get(), "Lists/Scripts.txt");
    ASSERT_EQ(scripts.entries.size(), 3u);

    // The backslash path is kept as written and the file found all the same, in the list's archive.
    EXPECT_STREQ(scripts.entries[0].script.c_str(), "Scripts\\Intro.txt");
    const CCutsceneScript& intro = scripts.entries[0].runtime;
    EXPECT_STREQ(intro.Name.c_str(), "Intro");
    ASSERT_EQ(intro.ListOfThreads.size(), 2u);
    ASSERT_EQ(intro.ListOfThreads[0].ListOfAction.size(), 3u);
    // The type is the enum value matched from the Keyword text of the action.
    EXPECT_EQ(intro.ListOfThreads[0].ListOfAction[1].type, CK_SAY);
    ASSERT_EQ(intro.ListOfThreads[0].ListOfAction[1].Params.size(), 1u);
    EXPECT_STREQ(intro.ListOfThreads[0].ListOfAction[1].Params[0].c_str(), "Hello");
    EXPECT_EQ(intro.ListOfThreads[1].ListOfAction[0].type, CK_SYNC);
    EXPECT_EQ(intro.ListOfThreads[1].ListOfAction[1].type, CK_UNKNOWN);   // "end" is not "END"
    // A repeated event name is not merged: the third entry has its own parsed copy of the same
    // script file.
    EXPECT_EQ(scripts.entries[2].runtime.ListOfThreads.size(), 2u);

    // A missing script file leaves its entry with an empty script.
    EXPECT_TRUE(scripts.entries[1].runtime.Name.IsEmpty());
    EXPECT_TRUE(scripts.entries[1].runtime.ListOfThreads.empty());
}

TEST(TactEvents, CraftedScriptFilesFailAndLeaveTheScriptEmpty)
{
    const std::string good = SCRIPT;
    std::string huge = good;
    // Hits the thread count, the first "ARRAY 2" in the script. The second thread's action count
    // reads the same but comes later.
    huge.replace(huge.find("ARRAY 2"), 7, "ARRAY 1000000000");
    std::string noArray = good;
    noArray.replace(noArray.find("ListOfAction ARRAY 3"), 20, "ListOfAction LIST 3");
    std::string badAction = good;
    // Only the seven letters of "Keyword" are replaced, so the line becomes Keyword INT STR "SAY"
    // and the field fails on its type word, inside the second action of the first thread.
    badAction.replace(badAction.find("Keyword STR \"SAY\""), 7, "Keyword INT");
    const std::pair<const char*, std::string> cases[] = {
        {"count 10^9", huge}, {"no ARRAY", noArray}, {"a bad action", badAction},
        {"truncated", good.substr(0, good.size() / 2)}};
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        EventArchive files({{"s.txt", text}});
        CCutsceneScript script;
        // A leftover name shows that a failed read empties the script it was given, instead of
        // leaving the caller's old contents in place.
        script.Name = "old";
        // The faults end in different places, so only a nonzero result is asked for here.
        EXPECT_NE(CCutscenePerformer::ReadScriptFile(files.archive.get(), olk::CAString("s.txt"), script), 0);
        EXPECT_TRUE(script.Name.IsEmpty());
        EXPECT_TRUE(script.ListOfThreads.empty());
    }
    // The same reader on the record directly keeps the elements read before the fault.
    CCutsceneScript partial;
    EXPECT_EQ(LoadText(partial, badAction, lsmTemplate), MDS_ELEMENT_FAILED);
    EXPECT_STREQ(partial.Name.c_str(), "Intro");
    // The fault lies in the first thread, and a thread that did not finish is not kept, so the
    // list stays empty even though its first action was good. The name comes earlier in the record
    // and stays.
    EXPECT_TRUE(partial.ListOfThreads.empty());
}

TEST(TactEvents, TheGameReadsBothListsWhenItIsMade)
{
    strattest::TestServices services;
    EventArchive files({{TactEvent::FILE_NAME, EventFile({{1, "First landing on Earth"}, {2, "Basics of combat"}})},
                        {CCutscenePerformer::LIST_FILE, ScriptList({{"Basics of combat", "Tactical/Scripts/Intro.txt"}})},
                        {"Tactical/Scripts/Intro.txt", SCRIPT}});
    olk::CFatVirtualFileSystem* previous = olk::g_vfs;
    // The game's constructor reads its lists through this global archive, so it has to be set
    // before the game is made, and so does the factory that supplies the performer.
    olk::g_vfs = files.archive.get();
    CCutscenePerformer::RegisterFactory();
    {
        CTactGame game;
        ASSERT_EQ(game.GetTactEventList().events.size(), 2u);
        // The result is the zero-based position in the list, not the event's id, which is 2.
        EXPECT_EQ(game.GetTactEventList().FindByName("Basics of combat"), 1);
        CCutscenePerformer* performer = game.GetCutscenePerformer();
        ASSERT_NE(performer, nullptr);
        ASSERT_EQ(performer->entries.size(), 1u);
        EXPECT_STREQ(performer->entries[0].runtime.Name.c_str(), "Intro");
    }
    // The game is already destroyed here. Clearing the slot keeps later tests in this process from
    // getting a performer they did not ask for.
    CTactGame::SetManagerFactory(TMS_CUTSCENE, nullptr);
    // Put back while the test's archive still exists. It is destroyed when the function returns,
    // and the global would otherwise point at a dead object.
    olk::g_vfs = previous;
}
