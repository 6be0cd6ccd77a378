// The records of the strategic clock, the game phase, construction progress and the event logger:
// each sample file is read strictly, as a save game is, and written back byte for byte.

#include "game/globe/bases/CConstructable.h"
#include "game/strat/core/CGamePhaseManager.h"
#include "game/strat/core/CGameTime.h"
#include "game/strat/core/CLogger.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Each test takes a sample's text from Fixture, fills a fresh object through Load, checks some
// fields and hands the object to Save. The field checks matter beside the comparison of the whole
// text, since matching mistakes in reading and writing would still reproduce the file. The logger
// needs more than the others: services with a config, and a tree of event types read in before its
// record.
std::string Fixture(const std::string& name)
{
    // Binary mode keeps CR LF pairs untouched on every platform. A file that cannot be opened
    // gives an empty string rather than an error.
    std::ifstream in(std::string(TESSARINE_STRAT_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using strattest::Load;
using strattest::Save;

}   // namespace

TEST(StratRecords, ClockPhaseAndProgressRoundTrip)
{
    const std::string clockFile = Fixture("TimeAndDate.txt");
    ASSERT_FALSE(clockFile.empty());
    CGameTime clock;
    ASSERT_EQ(Load(clock, clockFile), 0);
    EXPECT_EQ(clock.time, 8078400);
    EXPECT_EQ(Save(clock), clockFile);

    const std::string phaseFile = Fixture("GamePhaseManager.txt");
    CGamePhaseManager phase;
    ASSERT_EQ(Load(phase, phaseFile), 0);
    EXPECT_EQ(phase.currentGamePhase, 3);
    EXPECT_EQ(Save(phase), phaseFile);

    const std::string progressFile = Fixture("Constructable.txt");
    CConstructable work;
    ASSERT_EQ(Load(work, progressFile), 0);
    EXPECT_EQ(work.constructionSpeed, 504);
    EXPECT_EQ(work.totalCost, 1814400);
    EXPECT_EQ(work.progress, 725760);
    EXPECT_TRUE(work.onHold);   // a held object stays held
    EXPECT_FALSE(work.inConstruction);
    // The percentage is progress over total cost: 725760 of 1814400 is 40.
    EXPECT_EQ(work.GetPercent(), 40);
    EXPECT_EQ(Save(work), progressFile);
}

TEST(StratRecords, LoggerRoundTripsWithItsTypes)
{
    strattest::TestServices services;
    ConfigFile options;
    services.config = &options;
    const std::string types = strattest::LogEventTypesFile();
    CLogger logger;
    TextLoader typeReader(types.data(), types.size());
    // The types come before the record, because a loaded event is expected to point at its entry
    // in this tree.
    ASSERT_EQ(logger.ReadEventTypes(typeReader), 0);

    const std::string file = Fixture("Logger.txt");
    ASSERT_EQ(Load(logger, file), 0);
    ASSERT_EQ(logger.events.size(), 3u);
    EXPECT_EQ(logger.maxEventsToPrint, 150);
    EXPECT_EQ(logger.maxEvents, 900);
    const CLogEvent& speed = *logger.events[0];
    EXPECT_EQ(speed.type, logger.GetRootType()->FindType("GAME_SPEED_CHANGE"));
    EXPECT_EQ(speed.time, 120000);
    ASSERT_EQ(speed.params.size(), 1u);
    // A float parameter lies in intValue as its bit pattern, so it is reinterpreted and not
    // converted: 2.5f is stored as 1075838976.
    EXPECT_EQ(std::bit_cast<float>(speed.params[0].intValue), 2.5f);
    EXPECT_EQ(std::u16string(logger.events[1]->params[0].stringValue.c_str()), u"Ann");
    EXPECT_FLOAT_EQ(logger.events[2]->color[1], 0.5f);
    EXPECT_TRUE(logger.events[0]->isNew);
    EXPECT_EQ(Save(logger), file);
}
