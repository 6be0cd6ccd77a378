// The log's event types of the packed game data, read by the strategic game's logger: the file
// reads without a report into one tree; every type the game's code logs is in it, with the
// parameters it is logged with, and its events render; its message texts are there in English and
// in German.
#include "game/strat/core/CLogger.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/LocalizationPack.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/data/ShippedPackTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Narrow(const olk::CWString& text)
{
    std::string out;
    for (const char16_t* c = text.c_str(); c && *c; ++c)
        out += *c < 128 ? char(*c) : '?';
    return out;
}

// The type names the game's sources log: the literal first argument of AddLogEvent and of the
// strategic game's LogEvent and LogEvent2, and the diplomacy changes, which are named by a table.
std::set<std::string> LoggedTypeNames()
{
    std::set<std::string> names = {"DIPLOMACY_RELATION_LITTLE_PLUS", "DIPLOMACY_RELATION_LITTLE_MINUS",
                                   "DIPLOMACY_RELATION_MUCH_PLUS", "DIPLOMACY_RELATION_MUCH_MINUS"};
    const std::regex call("\\b(?:AddLogEvent|LogEvent2?)\\(\\s*\"([A-Za-z0-9_]+)\"");
    const std::filesystem::path game = std::filesystem::path(TESSARINE_SOURCE_DIR) / "game";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".cpp")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it)
            names.insert((*it)[1].str());
    }
    return names;
}

class ShippedLogEventTypes : public ShippedPackTest
{
protected:
    void SetUp() override
    {
        ShippedPackTest::SetUp();
        if (HasFatalFailure())
            return;
        read = logger.LoadEventTypesFile(CLogger::DEFAULT_TYPES_FILE);
    }

    CLogger logger;
    bool read = false;
};

TEST_F(ShippedLogEventTypes, EveryTypeTheGameLogsIsThere)
{
    EXPECT_TRUE(read);
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
    ASSERT_NE(logger.GetRootType(), nullptr);
    EXPECT_EQ(std::string(logger.package.c_str()), "LogMessages");

    const std::set<std::string> logged = LoggedTypeNames();
    EXPECT_GE(logged.size(), 2u);   // the speed change and the pause at least
    for (const std::string& name : logged) {
        CLogEventType* type = logger.GetRootType()->FindType(name.c_str());
        EXPECT_NE(type, nullptr) << name << " is logged but has no type";
        if (type) {
            EXPECT_FALSE(type->messageId.IsEmpty()) << name;
            EXPECT_TRUE(type->shown) << name;
        }
    }
}

// The events the strategic clock logs, with the values it logs them with, are kept and render
// their message with the value in it.
TEST_F(ShippedLogEventTypes, TheStrategicClocksEventsRender)
{
    ASSERT_TRUE(read);
    CLogEvent* speed = logger.AddLogEvent("GAME_SPEED_CHANGE", 0, {LogValue::Float(3)});
    ASSERT_NE(speed, nullptr);
    const std::string speedText = Narrow(speed->text.GetText());
    EXPECT_NE(speedText.find("Game speed"), std::string::npos) << speedText;
    EXPECT_NE(speedText.find(">3<"), std::string::npos) << speedText;
    CLogEvent* pause = logger.AddLogEvent("GAME_PAUSE", 0);
    ASSERT_NE(pause, nullptr);
    EXPECT_NE(Narrow(pause->text.GetText()).find("Game paused"), std::string::npos);
    // A value the type does not declare drops the event.
    EXPECT_EQ(logger.AddLogEvent("GAME_PAUSE", 0, {LogValue::Int(1)}), nullptr);
    EXPECT_TRUE(reports.size() <= 1u) << testing::PrintToString(reports);
}

// Every message id of the tree has its text in the package "LogMessages" in both languages.
TEST_F(ShippedLogEventTypes, EveryMessageIsThereInBothLanguages)
{
    ASSERT_TRUE(read);
    std::vector<std::string> ids;
    std::vector<CLogEventType*> open = {logger.GetRootType()};
    while (!open.empty()) {
        CLogEventType* type = open.back();
        open.pop_back();
        if (!type->messageId.IsEmpty())
            ids.push_back(type->messageId.c_str());
        for (const auto& child : type->children)
            open.push_back(child.get());
    }
    EXPECT_GE(ids.size(), 2u);
    olk::CFatVirtualFileSystem pack(ShippedLocalizationPath().c_str(), olk::VFS_READ);
    ASSERT_TRUE(pack.IsValid());
    const std::vector<std::unique_ptr<LocalizationLanguage>> languages = ReadLanguages(pack);
    ASSERT_EQ(languages.size(), 2u);
    for (const auto& language : languages) {
        std::set<std::string> keys = TextKeys(*language)["LogMessages"];
        for (const std::string& id : ids)
            EXPECT_EQ(keys.count(id), 1u) << language->name.c_str() << " LogMessages/" << id;
    }
}

}   // namespace
