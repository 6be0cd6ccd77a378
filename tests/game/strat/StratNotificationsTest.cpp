// The strategic game's notifications: the queue shown one per game minute, the settings of each
// kind of message, the scroll dialog's buttons, the announcements and their log events.

#include "game/strat/core/CStratGame.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/core/CLogger.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"
#include "tests/game/configdb/ConfigPack.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Dialogs answered from a list (then Confirm), and a modal window the test opens and closes.
class DialogServices : public strattest::TestServices
{
public:
    bool IsModalDialogOpen() const override { return modalOpen; }
    // The base class is called first, so its own handling of the call still runs before an answer
    // is chosen. Answers are then taken from the front, one per dialog. With none left the result
    // is 0x400, so a test that sets no answers confirms its dialogs.
    int ShowMessageDialog(int flags, int kind, const char16_t* caption, const char16_t* body) override
    {
        TestServices::ShowMessageDialog(flags, kind, caption, body);
        if (answers.empty())
            return 0x400;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool modalOpen = false;
    std::deque<int> answers;
};

// Splices extra event types into the shared test file, just before its end marker, so that the
// announcements have types to log under. Trainings and buildings take two string parameters, the
// other types one.
std::string LogTypesWithNotifications()
{
    std::string types = strattest::LogEventTypesFile();
    std::string extra;
    for (const char* name : {"NEW_MISSION", "RESEARCH_COMPLETED", "MANUFACTURE_COMPLETED", "DIPLOMACY_RELATION_LITTLE_PLUS",
                             "DIPLOMACY_RELATION_MUCH_MINUS"})
        extra += std::string("EVENT_TYPE\n NAME \"") + name +
                 "\"\n PARENT \"STRATEGIC\"\n MESSAGE \"##1\"\n PARAM \"STRING\"\nEND_OF_EVENT_TYPE\n";
    for (const char* name : {"TRAINING_COMPLETED", "BUILDING_FINISHED"})
        extra += std::string("EVENT_TYPE\n NAME \"") + name +
                 "\"\n PARENT \"STRATEGIC\"\n MESSAGE \"##1 ##2\"\n PARAM \"STRING\"\n PARAM \"STRING\"\n"
                 "END_OF_EVENT_TYPE\n";
    // The new blocks must stand ahead of this marker. If it were absent, end would be npos and the
    // last substr would throw std::out_of_range instead of giving back a broken file.
    const size_t end = types.find("END_OF_LOG_EVENT_TYPES");
    // CrLf is applied to the added text alone; the text taken from the shared file is passed on as
    // it stands.
    return types.substr(0, end) + strattest::CrLf(extra) + types.substr(end);
}

using strattest::Load;
using strattest::Save;

class StratNotifications : public testing::Test
{
protected:
    // The order matters: the log types go into the pack before it is opened, the global config
    // database is loaded from the opened pack, and the game is built last, when the database and
    // the settings are in place.
    void SetUp() override
    {
        m_pack.files["Tactical/Configs/Log/LogEventTypes.txt"] = LogTypesWithNotifications();
        m_pack.Open();
        CGameConfigDB::Create();
        g_GameConfigDB->LoadAll();
        m_services.config = &m_config;
        game = std::make_unique<CStratGame>(nullptr);
    }
    // Runs against the order of SetUp: the game goes first, while the global database it was built
    // on still exists.
    void TearDown() override
    {
        game.reset();
        CGameConfigDB::Destroy();
    }
    // Runs the clock at the fastest step until one more minute update has run, or the clock stops.
    void RunMinute()
    {
        // The target is fixed before the first tick, so the loop ends after one update however
        // many ticks that takes.
        const int32_t due = game->lastGameSimShortTick + game->minuteInterval;
        // While the clock is stopped lastGameSimShortTick never reaches the target. The limit of
        // ten ticks ends the loop then, where a plain wait would hang.
        for (int tick = 0; tick < 10 && game->lastGameSimShortTick < due; ++tick)
            game->RunTicks(1);
    }
    // Lists the type names in the order of logging. An event without a type appears as "?", so it
    // still counts in the comparisons.
    std::vector<std::string> LoggedTypes()
    {
        std::vector<std::string> types;
        for (const auto& event : game->GetLogger()->events)
            types.push_back(event->type ? event->type->name.c_str() : "?");
        return types;
    }

    configtest::ConfigPack m_pack;
    DialogServices m_services;
    ConfigFile m_config;
    std::unique_ptr<CStratGame> game;
};

}   // namespace

TEST_F(StratNotifications, TwoMessagesOfOneMinuteAreShownInTwoMinutes)
{
    // The globe is free for the tutorial window while nothing waits for its dialog.
    EXPECT_FALSE(game->IsDialogPending());
    game->AnnounceHealingCompleted(u"Vasko");
    game->AnnounceManufactureCompleted(u"Flare");
    ASSERT_EQ(game->dialogMessagesQueue.size(), 2u);
    // The first answer centres the globe: the clock stays stopped.
    m_services.answers = {0x800};
    // Step 3 is the value to follow here: it has to survive the first dialog, the stop and
    // ResumeGame, and is expected again at the end of the test.
    game->SetGameSpeed(3);
    RunMinute();
    ASSERT_EQ(m_services.dialogs.size(), 1u);
    EXPECT_EQ(m_services.dialogs[0].kind, 3);
    // 0x81600 is 0x80000 + 0x1000 + 0x400 + 0x200. The last three are also values that dialogs
    // answer with in this file. The manufacture message below differs in one of them, with 0x2000
    // in place of 0x1000.
    EXPECT_EQ(m_services.dialogs[0].flags, 0x81600);
    EXPECT_EQ(m_services.dialogs[0].caption, u"ID_CAPTION_TEXT_HEALING_COMPLETED");
    EXPECT_EQ(game->gameSpeedStep, 0);
    EXPECT_EQ(game->centerPointRequest, -1);   // the healing message has no globe point
    EXPECT_EQ(game->dialogMessagesQueue.size(), 1u);
    EXPECT_TRUE(game->IsDialogPending()) << "the second message still waits";
    const int32_t stoppedAt = game->time.time;
    // This call uses up its ten ticks without the time moving, which shows that a waiting message
    // does not start the clock again by itself.
    RunMinute();
    EXPECT_EQ(game->time.time, stoppedAt);
    EXPECT_EQ(m_services.dialogs.size(), 1u);
    // Resumed by the player, the next minute shows the second.
    game->ResumeGame();
    // The single answer was used by the first dialog, so this one gets the default 0x400.
    RunMinute();
    ASSERT_EQ(m_services.dialogs.size(), 2u);
    EXPECT_EQ(m_services.dialogs[1].caption, u"ID_CAPTION_TEXT_MANUFACTURE_COMPLETED");
    EXPECT_EQ(m_services.dialogs[1].flags, 0x82600);
    EXPECT_TRUE(game->dialogMessagesQueue.empty());
    EXPECT_FALSE(game->IsDialogPending());
    EXPECT_EQ(game->gameSpeedStep, 3);   // Confirm resumed the clock
}

TEST_F(StratNotifications, ASwitchedOffKindLogsButShowsNothingAndTheClockRuns)
{
    // Switches off the pause setting and leaves the log setting alone. The two are independent, so
    // both trainings must still be logged, one event for each row.
    m_config.SetBool("strategic/event/training_completed/pause", false);
    game->AnnounceCompletedTrainings({{u"Vasko", u"Stealth"}, {u"Ilse", u"Medic"}});
    EXPECT_EQ(LoggedTypes(), (std::vector<std::string>{"TRAINING_COMPLETED", "TRAINING_COMPLETED"}));
    game->SetGameSpeed(2);
    RunMinute();
    EXPECT_TRUE(m_services.dialogs.empty());
    // The queue is looked at after the minute has run, so the test holds whether the message is
    // refused at the announcement or dropped when its turn comes.
    EXPECT_TRUE(game->dialogMessagesQueue.empty());
    EXPECT_EQ(game->gameSpeedStep, 2);
}

TEST_F(StratNotifications, DoNotShowAgainClearsTheSettingOfTheKind)
{
    // The key has to exist beforehand. As the end of this test shows, a change to a missing key is
    // not stored, and the option would go on reading true.
    m_config.SetBool("strategic/event/healing_completed/pause", true);
    game->AnnounceHealingCompleted(u"Vasko");
    // Bit 0x200 comes along with a button bit and is not a button of its own: 0x400 confirms,
    // 0x200 clears the pause setting of this kind of message.
    m_services.answers = {0x400 | 0x200};
    EXPECT_TRUE(game->ShowDialogMessage(0));
    EXPECT_FALSE(m_config.GetBool("strategic/event/healing_completed/pause"));
    EXPECT_FALSE(game->GetEventOption("healing_completed", "pause"));
    // A missing key reads true and is not created by a change.
    EXPECT_TRUE(game->GetEventOption("base_lost", "pause"));
    game->SetEventOption("base_lost", "pause", false);
    EXPECT_TRUE(game->GetEventOption("base_lost", "pause"));
    EXPECT_EQ(m_config.GetStruct("strategic/event/base_lost", false), nullptr);
}

TEST_F(StratNotifications, TheButtonsActInOrder)
{
    // Each case gives an answer and the state expected afterwards. A centre of -1 means no
    // request, and screen 0 means none was asked for. Speed 2 means the clock resumed, 0 that it
    // stayed stopped.
    struct Case { int answer; int screen; int centre; int speed; bool glossary; };
    const Case cases[] = {
        {0x400, 0, -1, 2, false},         {0x800, 0, 77, 0, false},      {0x1000, 7, -1, 0, false},
        {0x2000, 3, -1, 0, false},        {0x4000, 4, -1, 0, false},     {0x8000, 0, -1, 0, true},
        {0x10000, 2, -1, 0, false},       {0x400 | 0x4000, 0, -1, 2, false},   // the first bit wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // One game serves all the cases, so the requests are reset each time; otherwise the result
        // of the case before could pass for this one.
        game->requestedScreen = 0;
        game->centerPointRequest = -1;
        game->glossaryRequest = false;
        game->SetGameSpeed(2);
        // The flags are 0x4600 in each case, yet answers such as 0x800 or 0x8000 take effect too:
        // the action follows the returned answer, not the buttons that were asked for. Point 77
        // shows up in centerPointRequest for 0x800 alone.
        game->QueueDialogMessage(0x4600, "ID_CAPTION_X", olk::CLocString("ID_BODY_X"), 77, "research", "pause", 1, -1);
        m_services.answers = {c.answer};
        EXPECT_TRUE(game->ShowDialogMessage(0));
        EXPECT_EQ(game->requestedScreen, c.screen);
        EXPECT_EQ(game->centerPointRequest, c.centre);
        EXPECT_EQ(game->gameSpeedStep, c.speed);
        EXPECT_EQ(game->glossaryRequest, c.glossary);
    }
}

TEST_F(StratNotifications, AnOpenModalDialogKeepsTheMessageQueued)
{
    // Index 0 is already out of range here. The call returns false and opens no dialog, as does
    // index 5 at the end of the test.
    EXPECT_FALSE(game->ShowDialogMessage(0));   // an empty queue
    game->AnnounceResearchCompleted(u"Optics");
    m_services.modalOpen = true;
    game->SetGameSpeed(1);
    EXPECT_FALSE(game->ShowDialogMessage(0));
    // The pause comes before the check for an open modal window. A false result therefore does not
    // mean that nothing changed: the speed has gone from 1 to 0 while the message stays queued.
    EXPECT_EQ(game->gameSpeedStep, 0);   // paused all the same
    EXPECT_EQ(game->dialogMessagesQueue.size(), 1u);
    m_services.modalOpen = false;
    m_services.answers = {0x4000};
    EXPECT_TRUE(game->ShowDialogMessage(0));
    EXPECT_EQ(game->requestedScreen, 4);
    EXPECT_EQ(game->gameSpeedStep, 0);   // the research button leaves the clock stopped
    EXPECT_FALSE(game->ShowDialogMessage(5));
}

TEST_F(StratNotifications, NoHealingMessageInTheMyrmecolPhase)
{
    game->myrmecolPhase = true;
    // The phase is honoured in the announcement itself, so a direct call is dropped as well as one
    // that comes from the healing pass.
    game->AnnounceHealingCompleted(u"Vasko");
    EXPECT_TRUE(game->dialogMessagesQueue.empty());
}

TEST_F(StratNotifications, BodiesUseTranslationsAsFormatsOnlyWhenTheirConversionsMatch)
{
    // The nick would open tags: it arrives escaped.
    const std::u16string nick = u"<b>\\<i>";
    // A backslash goes before each "<" and each backslash, while ">" stays as it is. The nick
    // <b>\<i> thus becomes \<b>\\\<i>, which the dialog shows as text and does not read as tags.
    const std::u16string escaped = u"\\<b>\\\\\\<i>";
    // The fallback is the string id, a space and the escaped argument, so the name reaches the
    // player even without a usable translation.
    const std::u16string fallback = u"ID_BODY_TEXT_HEALING_COMPLETED " + escaped;
    struct Case { const char16_t* translation; std::u16string expected; };
    // A translation serves as a format when it holds exactly one %s, and %% counts as a literal
    // percent sign. Any other conversion, a second or missing %s, or a lone % at the end leads to
    // the fallback, because a printf-style format that disagrees with its arguments has undefined
    // behaviour.
    const Case cases[] = {
        {u"Healed: %s.", u"Healed: " + escaped + u"."},
        {u"100%% healed: %s", u"100% healed: " + escaped},
        {u"Healed %d times: %s", fallback},
        {u"Healed: %s and %s", fallback},
        {u"No name here", fallback},
        {u"Ends with %", fallback},
        {u"%n%s", fallback},
        {nullptr, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.translation ? "translated" : "untranslated"));
        // Cleared for each case so that the null case really has no translation, and not the one
        // left by the case before.
        m_services.texts.clear();
        if (c.translation)
            m_services.texts["ScrollDialogWnd/ID_BODY_TEXT_HEALING_COMPLETED"] = c.translation;
        game->dialogMessagesQueue.clear();
        game->AnnounceHealingCompleted(nick);
        ASSERT_EQ(game->dialogMessagesQueue.size(), 1u);
        EXPECT_EQ(std::u16string(game->dialogMessagesQueue[0].body.GetText().c_str()), c.expected);
        // The body keeps its string id beside the finished text, whichever way that text was made.
        EXPECT_EQ(std::string(game->dialogMessagesQueue[0].body.c_str()), "ID_BODY_TEXT_HEALING_COMPLETED");
    }
}

TEST_F(StratNotifications, TablesAndBuildingsLogAndListEveryRow)
{
    // The first row ends its last cell with a <BR> and the final row does not, so the break
    // separates rows. An empty list still gives a well-formed, empty table.
    EXPECT_EQ(CStratGame::BuildTextTable({{u"a", u"b"}, {u"c", u"d"}}),
              u"<TABLE><TR><TD>a</TD><TD>b<BR></TD></TR><TR><TD>c</TD><TD>d</TD></TR></TABLE>");
    EXPECT_EQ(CStratGame::BuildTextTable({}), u"<TABLE></TABLE>");
    m_services.texts["ScrollDialogWnd/ID_BODY_TEXT_BUILDING_FINISHED"] = u"Done:%s";
    game->diplomacy.SetRelation(2, true);
    // Each building carries a race index, and 0 adds no entry to a relation log. Only the Mine
    // names race 2, so one entry is expected there and none for race 1.
    game->AnnounceBuildingsFinished({{u"North", {{u"Lab", 0}, {u"Mine", 2}}}, {u"South<", {{u"Dock", 0}}}});
    ASSERT_EQ(game->dialogMessagesQueue.size(), 1u);
    const StratGameDialogMessage& message = game->dialogMessagesQueue[0];
    EXPECT_EQ(message.bitvector, 0x90600);
    EXPECT_EQ(std::string(message.messageName.c_str()), "building_finished");
    // North's cell joins its buildings with <BR> and gets one more because another row follows.
    // Names are escaped cell by cell before the table is put together, so South< is protected
    // while the table's own tags keep working.
    EXPECT_EQ(std::u16string(message.body.GetText().c_str()),
              u"Done:<TABLE><TR><TD>North</TD><TD>Lab<BR>Mine<BR></TD></TR><TR><TD>South\\<</TD><TD>Dock</TD></TR>"
              u"</TABLE>");
    // One event for each building, not for each base: North gives two and South one.
    EXPECT_EQ(LoggedTypes(), (std::vector<std::string>{"BUILDING_FINISHED", "BUILDING_FINISHED", "BUILDING_FINISHED"}));
    ASSERT_EQ(game->diplomacy.racesRelation[2].relationLog.size(), 1u);   // the Mine's race
    EXPECT_TRUE(game->diplomacy.racesRelation[1].relationLog.empty());
}

TEST_F(StratNotifications, NewMissionsAnnounceTheirKindAndPlayerMissionsShowAtOnce)
{
    auto mission = std::make_unique<CMission>();
    // The id and the point are chosen to differ, 41 and 9, so that the checks on param and
    // geoPoint below cannot pass with the two swapped.
    mission->id = 41;
    mission->geoPointId = 9;
    mission->announceKind = 2;
    mission->missionOrigin = 5;
    mission->lifeTime = 3;
    // Taken before the pointer is moved into the list. Moving a unique_ptr leaves the object where
    // it is, so the reference stays valid while the manager owns the mission.
    CMission& added = *mission;
    game->missionManager.missionList.push_back(std::move(mission));
    game->AnnounceNewMission(added);
    ASSERT_EQ(m_services.dialogs.size(), 1u);
    EXPECT_EQ(m_services.dialogs[0].body, u"ID_BODY_TEXT_NEW_PLAYER_MISSION");
    // 0x20E00 is 0x20000 + 0x800 + 0x400 + 0x200, and 0x800 is the answer that centres the globe.
    // No answer was set, so the dialog returns 0x400.
    EXPECT_EQ(m_services.dialogs[0].flags, 0x20E00);
    EXPECT_TRUE(game->dialogMessagesQueue.empty());
    EXPECT_EQ(added.lifeTime, 600);   // the origin applied again when shown
    EXPECT_EQ(LoggedTypes(), (std::vector<std::string>{"NEW_MISSION"}));

    // The same mission with kind 3 takes the other path: it waits in the queue, and the message
    // refers to it by id, not by pointer.
    added.announceKind = 3;
    game->AnnounceNewMission(added);
    ASSERT_EQ(game->dialogMessagesQueue.size(), 1u);
    EXPECT_EQ(game->dialogMessagesQueue[0].type, 5);
    EXPECT_EQ(game->dialogMessagesQueue[0].param, 41);
    EXPECT_EQ(game->dialogMessagesQueue[0].geoPoint, 9);
    // A lost area without a base point is not announced.
    game->AnnounceAreaLost(-1, true);
    EXPECT_EQ(game->dialogMessagesQueue.size(), 1u);
    game->AnnounceAreaLost(12, true);
    EXPECT_EQ(game->dialogMessagesQueue.back().geoPoint, 12);
    EXPECT_EQ(std::string(game->dialogMessagesQueue.back().body.c_str()), "ID_BODY_TEXT_AREA_LOST_MISSION");
}

TEST_F(StratNotifications, DiplomacyChangesAreLoggedUnlessSwitchedOff)
{
    game->LogDiplomacyChange(u"Cyborgs", 0);
    // Of the three values used here 0 logs a small plus, 3 a large minus, and 4 logs nothing,
    // which leaves two events from three calls.
    game->LogDiplomacyChange(u"Cyborgs", 3);
    game->LogDiplomacyChange(u"Cyborgs", 4);
    EXPECT_EQ(LoggedTypes(),
              (std::vector<std::string>{"DIPLOMACY_RELATION_LITTLE_PLUS", "DIPLOMACY_RELATION_MUCH_MINUS"}));
    // Here the log setting is switched off, not the pause setting. The call below repeats one that
    // was logged before, so an unchanged count can come from the setting alone.
    m_config.SetBool("strategic/event/diplomacy_changed/log", false);
    game->LogDiplomacyChange(u"Cyborgs", 0);
    EXPECT_EQ(LoggedTypes().size(), 2u);
}

TEST_F(StratNotifications, AQueuedMessageKeepsItsTextThroughASave)
{
    m_services.texts["ScrollDialogWnd/ID_BODY_TEXT_RESEARCH_COMPLETED"] = u"Fertig: %s";
    // The name has a letter outside ASCII, so the round trip also covers the encoding of the text.
    game->AnnounceResearchCompleted(u"Ωx");
    StratGameDialogMessage& message = game->dialogMessagesQueue[0];
    const std::string saved = Save(message);
    EXPECT_NE(saved.find("bodyStringId STR \"ID_BODY_TEXT_RESEARCH_COMPLETED\""), std::string::npos) << saved;
    // The message name says development, while the string id says RESEARCH. Code that looks for
    // this kind of message by name has to use this spelling.
    EXPECT_NE(saved.find("messageName STR \"development_completed\""), std::string::npos);
    StratGameDialogMessage loaded;
    ASSERT_EQ(Load(loaded, saved), 0);
    EXPECT_EQ(std::u16string(loaded.body.GetText().c_str()), u"Fertig: Ωx");
    EXPECT_EQ(std::string(loaded.body.c_str()), "ID_BODY_TEXT_RESEARCH_COMPLETED");
    EXPECT_EQ(loaded.bitvector, 0x84600);
    // Saving the loaded message again and comparing the whole text also covers the fields that are
    // not checked one by one above.
    EXPECT_EQ(Save(loaded), saved);
    // Cut short: a code, and the message as it was.
    olk::CAssertReturnScope scope;
    StratGameDialogMessage target;
    // A mark to recognise the old state by: if a failed load wrote its fields one after another
    // into the target, a half-read message could be left behind.
    target.param = 5;
    EXPECT_NE(Load(target, saved.substr(0, saved.size() / 2)), 0);
    EXPECT_EQ(target.param, 5);
    EXPECT_EQ(target.caption.GetLength(), 0);
}

namespace {

// Copies the characters into a string of its own, so the result does not depend on how long the
// value from GetText lives.
std::u16string BodyText(const StratGameDialogMessage& message)
{
    return message.body.GetText().c_str();
}

void Nick(CStratUnit& unit, const char16_t* nick)
{
    unit.nick.SetText(olk::CWString(nick));
}

}   // namespace

TEST_F(StratNotifications, TheHourlyPassAnnouncesCompletedTrainingsAndHealing)
{
    CBarracks& barracks = game->barracks;
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(barracks.AddUnit(1, 1, 0), k);
    CStratUnit& trainee = *barracks.GetUnit(0);
    CStratUnit& slow = *barracks.GetUnit(1);
    CStratUnit& wounded = *barracks.GetUnit(2);
    Nick(trainee, u"Vasko");
    Nick(slow, u"Ilse");
    Nick(wounded, u"Mara<b>");
    CUnitTraining& done = trainee.GetCharacter()->trainings.trainings.at(2);
    done.improving = true;
    // One hour remains, so the single pass below finishes this training. The other starts at 5 and
    // has to read 4 and then 3, still improving.
    done.timeToImprove = 1;
    CUnitTraining& later = slow.GetCharacter()->trainings.trainings.at(0);
    later.improving = true;
    later.timeToImprove = 5;
    CUnitHealth& health = wounded.GetCharacter()->health;
    health.healthVec.at(CUnitHealth::MAXIMUM) = 1000;   // one point heals within an hour
    health.AddDamage(1, 0, 0);
    ASSERT_EQ(health.GetDamageLayer(CUnitHealth::PERMANENT), 1);

    game->OnHourTick();
    EXPECT_EQ(done.level, 1);
    EXPECT_FALSE(done.improving);
    EXPECT_EQ(later.timeToImprove, 4);
    EXPECT_TRUE(later.improving);
    EXPECT_EQ(health.GetDamageLayer(CUnitHealth::PERMANENT), 0);
    // One training message with one row, then one healing message; the names are escaped.
    ASSERT_EQ(game->dialogMessagesQueue.size(), 2u);
    const StratGameDialogMessage& training = game->dialogMessagesQueue[0];
    EXPECT_EQ(std::string(training.messageName.c_str()), "training_completed");
    const std::u16string trainingName = done.GetName().GetText().c_str();
    EXPECT_NE(BodyText(training).find(u"<TD>Vasko</TD><TD>" + trainingName + u"</TD>"), std::u16string::npos);
    EXPECT_EQ(BodyText(training).find(u"Ilse"), std::u16string::npos);
    const StratGameDialogMessage& healing = game->dialogMessagesQueue[1];
    EXPECT_EQ(std::string(healing.messageName.c_str()), "healing_completed");
    EXPECT_NE(BodyText(healing).find(u"Mara\\<b>"), std::u16string::npos);
    // The healing message queues a dialog but adds no log event, so the training is the sole
    // entry.
    EXPECT_EQ(LoggedTypes(), std::vector<std::string>{"TRAINING_COMPLETED"});

    // An hour without anything completed queues nothing more.
    game->OnHourTick();
    EXPECT_EQ(game->dialogMessagesQueue.size(), 2u);
    EXPECT_EQ(later.timeToImprove, 3);
}

TEST_F(StratNotifications, TheMyrmecolPhaseNeitherHealsNorAnnouncesHealing)
{
    ASSERT_EQ(game->barracks.AddUnit(1, 1, 0), 0);
    CUnitHealth& health = game->barracks.GetUnit(0)->GetCharacter()->health;
    health.healthVec.at(CUnitHealth::MAXIMUM) = 1000;
    health.AddDamage(1, 0, 0);
    game->myrmecolPhase = true;
    // The damage must remain along with the silence. If the phase held back just the message, the
    // unit would be healed without the player being told.
    game->AnnounceHealing(10);
    EXPECT_EQ(health.GetDamageLayer(CUnitHealth::PERMANENT), 1);
    EXPECT_TRUE(game->dialogMessagesQueue.empty());
    game->myrmecolPhase = false;
    // The same call with the phase over heals the point and queues a message, which proves that
    // the phase alone held it back before.
    game->AnnounceHealing(10);
    EXPECT_EQ(health.GetDamageLayer(CUnitHealth::PERMANENT), 0);
    EXPECT_EQ(game->dialogMessagesQueue.size(), 1u);
}

TEST_F(StratNotifications, TheConsolesLongTrainingFinishesEveryStartedTrainingInOneMessage)
{
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(game->barracks.AddUnit(1, 1, 0), k);
        // Each unit trains in a different slot, 0 and 1, so the pass has to look through the whole
        // list of trainings and not just its first entry.
        CUnitTraining& training = game->barracks.GetUnit(k)->GetCharacter()->trainings.trainings.at(size_t(k));
        training.improving = true;
        training.timeToImprove = 300 + k;
    }
    // Far more than the 300 and 301 that remain, so both trainings end in this one call and share
    // a message.
    game->AnnounceTrainings(10000);
    ASSERT_EQ(game->dialogMessagesQueue.size(), 1u);
    EXPECT_EQ(LoggedTypes(), (std::vector<std::string>{"TRAINING_COMPLETED", "TRAINING_COMPLETED"}));
    const std::u16string body = BodyText(game->dialogMessagesQueue[0]);
    // A row ends with <BR> inside its last cell when another row follows, as the table test shows,
    // so finding this sequence means there are at least two.
    EXPECT_NE(body.find(u"<BR></TD></TR>"), std::u16string::npos);   // two rows
}

TEST_F(StratNotifications, AFactionsTrendIsLoggedUnderItsRaceName)
{
    const CRaceRecord* cyborgs = nullptr;
    for (const CRaceRecord& row : g_GameConfigDB->raceTable.Records())
        if (row.id == 2)
            cyborgs = &row;
    ASSERT_NE(cyborgs, nullptr);
    std::u16string name = cyborgs->nameText.GetText().c_str();
    // Without a translated name the record's plain name is widened character by character, which
    // is right for ASCII names.
    if (name.empty())
        for (const char* c = cyborgs->name.c_str(); *c; ++c)
            name += char16_t(*c);
    // Four calls, one event: trend 3 for race 2 is logged, while 4, the unknown race 9 and the
    // trend -1 are ignored without failing.
    game->LogFactionRelationChange(2, 3);
    game->LogFactionRelationChange(2, 4);    // no change
    game->LogFactionRelationChange(9, 0);    // no such race
    game->LogFactionRelationChange(2, -1);
    // A fatal check, since back() below must not be called on an empty list.
    ASSERT_EQ(LoggedTypes(), std::vector<std::string>{"DIPLOMACY_RELATION_MUCH_MINUS"});
    CLogEvent& event = *game->GetLogger()->events.back();
    // The text is rendered from the type's message and its parameter first, and read afterwards.
    // The name can be found in it because the message is made of that one parameter.
    ASSERT_TRUE(event.RenderText());
    EXPECT_NE(std::u16string(event.text.GetText().c_str()).find(name), std::u16string::npos);
}
