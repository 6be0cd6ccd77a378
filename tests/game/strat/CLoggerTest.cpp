/*
 * Reads a tree of log event types from text, adds events to a log, renders them as coloured markup
 * and takes the log through a save and a load. An event is accepted only if its values match the
 * parameters its type declares, and a saved event finds its type again by name. The Logger fixture
 * fills one tree before each test. Tests about broken, oversized or deeply nested input, and about
 * loading, use fresh CLogger objects, so what they read does not mix with that tree. Limits on
 * printing and storing are plain fields that the tests set before they call the counting and
 * trimming methods.
 */
#include "game/strat/core/CLogger.h"

#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "tests/game/configdb/ConfigPack.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Works one UTF-16 unit at a time, so expected strings can be plain literals. A unit of 128 or
// more becomes '?', and a character made of two units therefore shows as two question marks.
std::string Narrow(const olk::CWString& text)
{
    std::string out;
    for (const char16_t* c = text.c_str(); *c; ++c)
        out += *c < 128 ? char(*c) : '?';
    return out;
}

// Googletest builds a new fixture for each test, so events, limits and options changed in one test
// do not reach the next. Members are built in the order declared and destroyed in reverse, so the
// services and the configuration exist for the whole life of the logger.
class Logger : public testing::Test
{
protected:
    void SetUp() override
    {
        // The services keep the address of m_config, so a test that edits m_config changes what
        // the logger finds at its next RefreshEventTypeOptions.
        m_services.config = &m_config;
        Read(strattest::LogEventTypesFile());
    }

    // Returns the result of ReadEventTypes: 0 for a file read to its end, -1 for one that breaks
    // off. SetUp drops the result, so a bad types file shows only as failed expectations in the
    // tests.
    int Read(const std::string& bytes)
    {
        TextLoader loader(bytes.data(), bytes.size());
        return logger.ReadEventTypes(loader);
    }

    // A refused event gives "<null>", so a comparison fails with a readable message and no crash.
    // The text is taken as it stands: a loaded event needs RenderText first.
    std::string Text(CLogEvent* event) { return event ? Narrow(event->text.GetText()) : "<null>"; }

    strattest::TestServices m_services;
    ConfigFile m_config;
    CLogger logger;
};

}   // namespace

TEST_F(Logger, ReadsTheTreeAndDropsASecondRootAndAnEarlyChild)
{
    // ASSERT leaves the test at once, which matters because the next line would bind a reference
    // to a null pointer.
    ASSERT_NE(logger.GetRootType(), nullptr);
    CLogEventType& root = *logger.GetRootType();
    EXPECT_EQ(std::string(root.name.c_str()), "ROOT");
    // FindType searches below the direct children too, as GAME_SPEED_CHANGE under STRATEGIC shows.
    // A null result therefore means that the type was not linked anywhere in the tree.
    EXPECT_EQ(root.FindType("EARLY"), nullptr);
    EXPECT_EQ(root.FindType("SECOND_ROOT"), nullptr);
    CLogEventType* speed = root.FindType("GAME_SPEED_CHANGE");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->parent, root.FindType("STRATEGIC"));
    EXPECT_EQ(speed->GetParamKind(0), LOG_PARAM_FLOAT);
    // One parameter is declared, so index 1 is past the end and answers -1 in place of a kind.
    EXPECT_EQ(speed->GetParamKind(1), -1);
    float color[3];
    speed->GetParamColor(0, color);
    EXPECT_FLOAT_EQ(color[0], 1.0f);
    EXPECT_FLOAT_EQ(color[1], 0.0f);
    EXPECT_EQ(std::string(logger.package.c_str()), "LogMessages");
    ASSERT_NE(root.FindType("STRATEGIC"), nullptr);
    EXPECT_FLOAT_EQ(root.FindType("STRATEGIC")->color[2], 0.0f);
}

TEST_F(Logger, RendersFloatParametersInTheirColour)
{
    CLogEvent* event = logger.AddLogEvent("GAME_SPEED_CHANGE", 0, {LogValue::Float(1)});
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->time, 5000);   // the GUI time for 0
    // The colour of the event encloses the whole text and the colour of the parameter nests inside
    // it: 1.0 in the types file becomes FF and 0.0 becomes 00. A float of 1 prints without
    // decimals, while the 2.5 of the round trip test keeps its fraction.
    EXPECT_EQ(Text(event), "<COLOR #FFFFFF>Speed <COLOR #FF0000>1</COLOR></COLOR>");
    EXPECT_EQ(Text(logger.AddLogEvent("GAME_PAUSE", 77)), "<COLOR #FFFFFF>Paused</COLOR>");
    // A time other than 0 is stored as given, and new events go to the end of the list.
    EXPECT_EQ(logger.events.back()->time, 77);
}

// Placeholder numbers count from 1 and may have several digits.
TEST_F(Logger, PlaceholdersConsumeExactlyTheirDigits)
{
    std::vector<LogValue> values;
    // Value k is k * 10, so the output tells which placeholder was filled: a120 is number 12, b10
    // number 1 and c30 number 3. If only one digit were read, the first would give 10 and then a
    // stray 2, "a102".
    for (int k = 1; k <= 12; ++k)
        values.push_back(LogValue::Int(k * 10));
    EXPECT_EQ(Text(logger.AddLogEvent("TWELVE", 1, values)), "<COLOR #FFFFFF>a120b10c30</COLOR>");
}

// A backslash goes before '<' and before a backslash in the value, so the five characters passed
// in become seven. Without this a player's name could open a tag in the log, while the tags the
// renderer adds itself must stay unescaped.
TEST_F(Logger, PlayerTextShowsLiterally)
{
    EXPECT_EQ(Text(logger.AddLogEvent("NICK", 1, {LogValue::Text(u"<b>x\\")})),
              "<COLOR #FFFFFF>Hi \\<b>x\\\\!</COLOR>");
}

// Nothing is converted: an Int is refused where a Float is declared. Too few values, too many
// values and an unknown type name are refused in the same way, with a null result.
TEST_F(Logger, ValuesThatDoNotMatchTheDeclarationDropTheEvent)
{
    struct Case { const char* type; std::vector<LogValue> values; };
    const Case cases[] = {
        {"GAME_SPEED_CHANGE", {LogValue::Int(1)}},
        {"GAME_SPEED_CHANGE", {LogValue::Text(u"x")}},
        {"GAME_SPEED_CHANGE", {}},
        {"GAME_SPEED_CHANGE", {LogValue::Float(1), LogValue::Float(2)}},
        {"NICK", {LogValue::Float(2)}},
        {"NO_SUCH_TYPE", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(logger.AddLogEvent(c.type, 1, c.values), nullptr);
    }
    // The null results alone would not show whether a refused event had already been stored.
    EXPECT_TRUE(logger.events.empty());
}

// Each type takes its shown flag from a switch in the configuration. The flag is a copy, so a
// changed option takes effect when RefreshEventTypeOptions runs again.
TEST_F(Logger, OptionPathsReadCombatInfoUnderShowAndLogElsewhere)
{
    logger.RefreshEventTypeOptions();
    ConfigFile* show = m_config.GetStruct("options/tactical/Show", false);
    ConfigFile* strategic = m_config.GetStruct("options/strategic", false);
    ASSERT_NE(show, nullptr);
    ASSERT_NE(strategic, nullptr);
    // Nothing in the fixture writes options, so the true values here were entered by the logger
    // itself as defaults.
    EXPECT_TRUE(show->GetBool("combat_info"));
    // Below Show the switch is called combat_info, so "log" does not exist there and reads as
    // false.
    EXPECT_FALSE(show->GetBool("log"));
    EXPECT_TRUE(strategic->GetBool("log"));
    strategic->UpdateBool("log", false);
    logger.RefreshEventTypeOptions();
    // Turning off options/strategic hides MISSION, while COMBAT hangs on its own switch and stays
    // shown.
    EXPECT_FALSE(logger.GetRootType()->FindType("MISSION")->shown);
    EXPECT_TRUE(logger.GetRootType()->FindType("COMBAT")->shown);
    EXPECT_FALSE(logger.GetRootType()->FindType("HIDDEN")->shown);
}

TEST_F(Logger, PrintWindowAndTrim)
{
    logger.maxEventsToPrint = 2;
    logger.maxEvents = 3;
    for (int k = 0; k < 3; ++k)
        logger.AddLogEvent("GAME_PAUSE", k + 1);
    logger.AddLogEvent("HIDDEN", 9);
    logger.AddLogEvent("GAME_PAUSE", 10);
    // The list now holds the times 1, 2, 3, 9 and 10, and the event with time 9 is hidden.
    // Counting two shown events back from the end passes 10, skips 9 and stops at 3, which is
    // index 2. Adding events does not trim: five are kept although maxEvents is 3.
    EXPECT_EQ(logger.FirstEventToPrint(), 2);
    EXPECT_EQ(logger.CountPrintedPrefix(), 0);
    logger.events[1]->isNew = false;
    // Only event 1 is no longer new, yet the prefix is 2, because it runs through event 1 and
    // takes in event 0, which is still new.
    EXPECT_EQ(logger.CountPrintedPrefix(), 2);
    // Trimming drops the oldest events until maxEvents remain. Hidden events count here, unlike in
    // the print window, so 3, 9 and 10 stay.
    logger.TrimEvents();
    ASSERT_EQ(logger.events.size(), 3u);
    EXPECT_EQ(logger.events[0]->time, 3);
}

// A missing header, a missing end line and an unknown word between types give -1, but types read
// before the break stay usable. An unknown word inside a type costs only that type: "A" is
// dropped, the root place stays free for "ROOT" and the result is 0.
TEST_F(Logger, BrokenFilesLogAndKeepWhatWasRead)
{
    struct Case { const char* text; int result; const char* kept; };
    const Case cases[] = {
        {"EVENT_TYPE\n", -1, nullptr},
        {"LOG_EVENT_TYPES\nEVENT_TYPE\n NAME \"ROOT\"\nEND_OF_EVENT_TYPE\n", -1, "ROOT"},
        {"LOG_EVENT_TYPES\nEVENT_TYPE\n NAME \"ROOT\"\nEND_OF_EVENT_TYPE\nBOGUS\n", -1, "ROOT"},
        {"LOG_EVENT_TYPES\nEVENT_TYPE\n NAME \"A\"\n BOGUS 1\nEND_OF_EVENT_TYPE\n"
         "EVENT_TYPE\n NAME \"ROOT\"\n PARAM \"DOUBLE\"\n PARAM \"\"\nEND_OF_EVENT_TYPE\nEND_OF_LOG_EVENT_TYPES\n",
         0, "ROOT"},
        {"LOG_EVENT_TYPES\nEVENT_TYPE\n NAME \"ROOT\"\n COLOR 1e30 -5 nan\n MESSAGE \"x##99999999999999\"\n"
         "END_OF_EVENT_TYPE\nEND_OF_LOG_EVENT_TYPES\n", 0, "ROOT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CLogger fresh;
        const std::string bytes = strattest::CrLf(c.text);
        TextLoader loader(bytes.data(), bytes.size());
        EXPECT_EQ(fresh.ReadEventTypes(loader), c.result);
        if (!c.kept) {
            EXPECT_EQ(fresh.GetRootType(), nullptr);
            continue;
        }
        ASSERT_NE(fresh.GetRootType(), nullptr);
        EXPECT_EQ(std::string(fresh.GetRootType()->name.c_str()), c.kept);
        // The kinds "DOUBLE" and "" declare no parameter. If they were kept, the AddLogEvent call
        // below, which passes no values, would be refused.
        EXPECT_TRUE(fresh.GetRootType()->params.empty());
        CLogEvent* event = fresh.AddLogEvent("ROOT", 1);
        ASSERT_NE(event, nullptr);
        // In the last case the placeholder number is far beyond the range of an int and the
        // colours include nan, and rendering must still succeed.
        EXPECT_TRUE(event->RenderText());
    }
}

TEST_F(Logger, ALargeMessageIsKeptWhole)
{
    // 1 << 20 is 1,048,576 letters, about sixteen times the longest token the loader keeps. The
    // placeholder ##1 stands first in the message, so it lies within the part that is kept.
    const std::string big(1 << 20, 'm');
    const std::string file = strattest::CrLf("LOG_EVENT_TYPES\nEVENT_TYPE\n NAME \"ROOT\"\nEND_OF_EVENT_TYPE\n"
                                             "EVENT_TYPE\n NAME \"BIG\"\n PARENT \"ROOT\"\n MESSAGE \"##1") +
                             big + strattest::CrLf("\"\n PARAM \"STRING\"\nEND_OF_EVENT_TYPE\nEND_OF_LOG_EVENT_TYPES\n");
    CLogger fresh;
    TextLoader loader(file.data(), file.size());
    ASSERT_EQ(fresh.ReadEventTypes(loader), 0);
    const std::u16string value(1 << 20, u'v');
    CLogEvent* event = fresh.AddLogEvent("BIG", 1, {LogValue::Text(value.c_str())});
    ASSERT_NE(event, nullptr);
    // The loader keeps tokens of up to 65,534 units; the value is never cut.
    EXPECT_GT(event->text.GetText().GetLength(), (1 << 20));
}

// The record of an event holds its type name, time, colour and values, but no text and no pointer.
// A load therefore has to look the type up by name, and the text has to be rendered again.
TEST_F(Logger, RecordsRoundTripAndRelinkTypes)
{
    logger.eventTypesFileName = "Tactical/Configs/Log/LogEventTypes.txt";
    logger.AddLogEvent("GAME_SPEED_CHANGE", 12, {LogValue::Float(2.5)});
    logger.AddLogEvent("NICK", 13, {LogValue::Text(u"Ann")});
    MDSTextOutStream writer(false);
    CMDSStream out(&writer);
    ASSERT_EQ(logger.LoadSave(lsSave | lsOpen | lsClose, &out, "", lsmState), 0);
    const std::string saved(writer.MemoryText(), writer.MemoryTextLength());
    EXPECT_NE(saved.find("typeName STR \"GAME_SPEED_CHANGE\""), std::string::npos) << saved;

    CLogger loaded;
    {
        TextLoader types(strattest::LogEventTypesFile().data(), strattest::LogEventTypesFile().size());
        // The types are read before the load, because the events are linked to the tree that the
        // logger holds.
        ASSERT_EQ(loaded.ReadEventTypes(types), 0);
    }
    TextLoader reader(saved.data(), saved.size());
    CMDSStream in(&reader);
    in.SetStrictReading(true);
    ASSERT_EQ(loaded.LoadSave(lsLoad | lsOpen | lsClose, &in, "", lsmState), 0);
    ASSERT_EQ(loaded.events.size(), 2u);
    // The pointer is compared with the tree of the loading logger, not with that of the one that
    // saved.
    EXPECT_EQ(loaded.events[0]->type, loaded.GetRootType()->FindType("GAME_SPEED_CHANGE"));
    EXPECT_TRUE(loaded.events[0]->RenderText());
    EXPECT_EQ(Text(loaded.events[0].get()), "<COLOR #FFFFFF>Speed <COLOR #FF0000>2.5</COLOR></COLOR>");
    // The comma operator runs RenderText first, drops its result and then passes the event on to
    // Text.
    EXPECT_EQ(Text((loaded.events[1]->RenderText(), loaded.events[1].get())), "<COLOR #FFFFFF>Hi Ann!</COLOR>");

    // A type the file no longer has: no type, colour -1, no text.
    std::string renamed = saved;
    // The new name has the same length as the old one, 6 with its quotes. If "NICK" were not in
    // the save, replace would throw and the test would fail here.
    renamed.replace(renamed.find("\"NICK\""), 6, "\"GONE\"");
    CLogger other;
    {
        TextLoader types(strattest::LogEventTypesFile().data(), strattest::LogEventTypesFile().size());
        ASSERT_EQ(other.ReadEventTypes(types), 0);
    }
    TextLoader reader2(renamed.data(), renamed.size());
    CMDSStream in2(&reader2);
    ASSERT_EQ(other.LoadSave(lsLoad | lsOpen | lsClose, &in2, "", lsmState), 0);
    EXPECT_EQ(other.events[1]->type, nullptr);
    EXPECT_FALSE(other.events[1]->RenderText());
    EXPECT_FLOAT_EQ(other.events[1]->color[0], -1.0f);
}

// The records hold a huge array count without items, a negative count, an event with fewer values
// than its type declares, and strings of a megabyte. Each must either fail to load or leave a log
// that can still be rendered and trimmed.
TEST_F(Logger, CraftedRecordsFailWithoutHarm)
{
    const std::string big(1 << 20, 'Q');
    const std::string bigRecord = "Logger RECORD\n maxEventsToPrint INT 1\n maxEvents INT 5\n eventTypesFileName STR \"" +
                                  big + "\"\n events PARRAY 1\n  PTR 1\n  LogEvent RECORD\n   typeName STR \"" + big +
                                  "\"\n   time INT 1\n   color 0 0 0\n   params ARRAY 1\n    paramValue RECORD\n"
                                  "     intValue INT 3\n     stringValue WSTR \"" + big + "\"\n    END_OF_paramValue\n"
                                  "   END_OF_params\n  END_OF_LogEvent\n END_OF_events\nEND_OF_Logger\n";
    const std::string records[] = {
        "Logger RECORD\n maxEventsToPrint INT 1\n maxEvents INT -7\n eventTypesFileName STR \"\"\n"
        " events PARRAY 2147483647\nEND_OF_Logger\n",
        "Logger RECORD\n maxEventsToPrint INT 1\n maxEvents INT 1\n eventTypesFileName STR \"\"\n events PARRAY 1\n"
        "  PTR 1\n  LogEvent RECORD\n   typeName STR \"NICK\"\n   time INT 1\n   color 0 0 0\n"
        "   params ARRAY -3\n",
        "Logger RECORD\n maxEventsToPrint INT 1\n maxEvents INT -7\n eventTypesFileName STR \"\"\n events PARRAY 1\n"
        "  PTR 1\n  LogEvent RECORD\n   typeName STR \"TWELVE\"\n   time INT 1\n   color 0 0 0\n"
        "   params ARRAY 0\n   END_OF_params\n  END_OF_LogEvent\n END_OF_events\nEND_OF_Logger\n",
        bigRecord,
    };
    for (const std::string& text : records) {
        // The trace is cut to 200 characters, since the last record holds more than three million.
        SCOPED_TRACE(text.substr(0, 200));
        CLogger target;
        {
            TextLoader types(strattest::LogEventTypesFile().data(), strattest::LogEventTypesFile().size());
            ASSERT_EQ(target.ReadEventTypes(types), 0);
        }
        const std::string bytes = strattest::CrLf(text);
        TextLoader reader(bytes.data(), bytes.size());
        CMDSStream in(&reader);
        in.SetStrictReading(true);
        const int result = target.LoadSave(lsLoad | lsOpen | lsClose, &in, "", lsmState);
        // A TWELVE event with no values renders its placeholders empty.
        for (auto& event : target.events) {
            // The check allows for null entries, which a load that stops midway could leave.
            if (event)
                event->RenderText();
        }
        target.TrimEvents();
        // A maxEvents of -7 trims like 0, so the TWELVE record must end with an empty log. The
        // record with the long strings allows 5 events, so it passes only if its load fails.
        if (result == 0) {
            EXPECT_TRUE(target.events.empty());
        }
    }
}

TEST_F(Logger, ATreeNestedTooDeepIsCutAndReadOn)
{
    std::string file = "LOG_EVENT_TYPES\nEVENT_TYPE\n NAME \"T0\"\nEND_OF_EVENT_TYPE\n";
    // Each type is the child of the one before, a chain 5,000 deep below T0.
    for (int k = 1; k <= 5000; ++k)
        file += "EVENT_TYPE\n NAME \"T" + std::to_string(k) + "\"\n PARENT \"T" + std::to_string(k - 1) +
                "\"\nEND_OF_EVENT_TYPE\n";
    file += "EVENT_TYPE\n NAME \"FLAT\"\n PARENT \"T0\"\nEND_OF_EVENT_TYPE\nEND_OF_LOG_EVENT_TYPES\n";
    CLogger deep;
    const std::string bytes = strattest::CrLf(file);
    TextLoader loader(bytes.data(), bytes.size());
    ASSERT_EQ(deep.ReadEventTypes(loader), 0);
    CLogEventType* root = deep.GetRootType();
    ASSERT_NE(root, nullptr);
    // T0 to T63 make 64 levels, the depth that is kept. T64 is dropped, and the types below it go
    // too, since their parents are not in the tree.
    EXPECT_NE(root->FindType("T63"), nullptr);
    EXPECT_EQ(root->FindType("T64"), nullptr);
    EXPECT_EQ(root->FindType("T5000"), nullptr);
    // FLAT comes last in the file and hangs directly under the root, so finding it shows that
    // reading went on after the cut.
    EXPECT_NE(root->FindType("FLAT"), nullptr);
}

// A save names its types file; the logger reads the game's own file whatever the name, keeps the
// name for the next save, and a type that file lacks leaves its event without colour.
TEST_F(Logger, ALoadedLogReadsTheGamesOwnTypesFile)
{
    configtest::ConfigPack pack;
    pack.files["Tactical/Configs/Log/LogEventTypes.txt"] = strattest::LogEventTypesFile();
    // This file exists in the pack and also declares NICK, so finding NICK would not show which
    // file was read. The checks for GAME_PAUSE and for the parent name "STRATEGIC" tell the two
    // apart.
    pack.files["Other/Evil.txt"] = strattest::CrLf("LOG_EVENT_TYPES\nEVENT_TYPE\n NAME \"NICK\"\n PARENT \"NULL\"\n"
                                                   "END_OF_EVENT_TYPE\nEND_OF_LOG_EVENT_TYPES\n");
    pack.Open();
    const std::string saved = strattest::CrLf(
        "Logger RECORD\n  maxEventsToPrint INT 200\n  maxEvents INT 1000\n  eventTypesFileName STR \"Other/Evil.txt\"\n"
        "  events PARRAY 2\n    PTR 1\n    LogEvent RECORD\n      typeName STR \"NICK\"\n      time INT 5\n"
        "      color 1 0.5 0\n      params ARRAY 1\n        paramValue RECORD\n          intValue INT 0\n"
        "          stringValue WSTR \"qQN4AA==\"\n        END_OF_paramValue\n      END_OF_params\n"
        "    END_OF_LogEvent\n    PTR 1\n    LogEvent RECORD\n      typeName STR \"REMOVED\"\n      time INT 6\n"
        "      color 1 1 1\n      params ARRAY 0\n      END_OF_params\n    END_OF_LogEvent\n  END_OF_events\n"
        "END_OF_Logger\n");
    CLogger loaded;
    TextLoader reader(saved.data(), saved.size());
    CMDSStream in(&reader);
    in.SetStrictReading(true);
    // No ReadEventTypes call comes first: here LoadSave itself has to fill the tree from the open
    // pack.
    ASSERT_EQ(loaded.LoadSave(lsLoad | lsOpen | lsClose, &in, "", lsmState), 0);
    ASSERT_NE(loaded.GetRootType(), nullptr);
    EXPECT_NE(loaded.GetRootType()->FindType("GAME_PAUSE"), nullptr);   // only the game's file has it
    ASSERT_EQ(loaded.events.size(), 2u);
    ASSERT_NE(loaded.events[0]->type, nullptr);
    EXPECT_EQ(loaded.events[0]->type->parentName, "STRATEGIC");
    EXPECT_EQ(std::u16string(loaded.events[0]->params[0].stringValue.c_str()), u"\u03A9x");
    EXPECT_EQ(loaded.events[1]->type, nullptr);
    // The save gave this event the colour 1 1 1. A missing type replaces it with -1, and the next
    // save writes that -1, so the old colour is gone for good.
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(loaded.events[1]->color[k], -1.0f);
    EXPECT_EQ(std::string(loaded.eventTypesFileName.c_str()), "Other/Evil.txt");

    MDSTextOutStream writer(false);
    CMDSStream out(&writer);
    ASSERT_EQ(loaded.LoadSave(lsSave | lsOpen | lsClose, &out, "", lsmState), 0);
    const std::string again(writer.MemoryText(), writer.MemoryTextLength());
    EXPECT_NE(again.find("eventTypesFileName STR \"Other/Evil.txt\""), std::string::npos) << again;
    // The value with a letter outside ASCII is written in the form it was read in, so saving again
    // does not change it.
    EXPECT_NE(again.find("stringValue WSTR \"qQN4AA==\""), std::string::npos);
    EXPECT_NE(again.find("color -1 -1 -1"), std::string::npos);
}
