// Code 135 plays the Myrmecol message video under the other windows: the Myrmecol window's message
// number picks the video and the EventWav record whose text the strategic game keeps for the window.

#include "game/configdb/core/GameConfigDB.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/shell/app/GameLayerSeams.h"
#include "tests/game/shell/ShellTestApp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RecordingMyrmecol : public CGlobeScreen
{
public:
    using CGlobeScreen::CGlobeScreen;
    void ShowMessage() override { ++messagesShown; }
    int messagesShown = 0;
};

CEventWavRecord EventWav(int id, const char* name)
{
    CEventWavRecord row;
    row.id = id;
    row.name = name;
    return row;
}

struct MessageFixture
{
    MessageFixture()
    {
        SetGameWindowMaker(GW_MYRMECOL, [](GUIScreen* desktop) -> CGUIWnd* { return new RecordingMyrmecol(desktop); });
        started = shell.Start([](ConfigFile& config) { config.SetBool("nointro", true); });
        if (!started)
            return;
        game = shell.game;
        game->CreateGameRoot();
        auto& rows = g_GameConfigDB->eventWavTable.Records();
        rows.push_back(EventWav(41, "Three lifelines 2"));
        rows.push_back(EventWav(7, "Three lifelines 1"));
        myrmecol = dynamic_cast<RecordingMyrmecol*>(game->GetMyrmecolWnd());
    }
    ~MessageFixture() { SetGameWindowMaker(GW_MYRMECOL, nullptr); }

    std::string MessageKey() const { return game->GetStratGame()->GetMyrmecolMessage().GetKey().c_str(); }

    ShellTestApp shell;
    bool started = false;
    CGameApp* game = nullptr;
    RecordingMyrmecol* myrmecol = nullptr;
};

TEST(MyrmecolMessage, TheMessageNumberPicksVideoAndText)
{
    struct Case { int number; int video; const char* key; };
    const Case cases[] = {{0, 6, "007::TEXT"}, {1, 7, "041::TEXT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        MessageFixture fixture;
        ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
        ASSERT_NE(fixture.myrmecol, nullptr);
        fixture.myrmecol->SetMessageNumber(c.number);
        fixture.game->DispatchCommand(135, nullptr, 0);
        EXPECT_EQ(fixture.game->GetState(), CGameApp::asMyrmecolVideo);
        CCinematicsScreen* cinematics = fixture.game->GetCinematicsWnd();
        EXPECT_FALSE(cinematics->IsHidden());
        EXPECT_TRUE(cinematics->StaysBehind());
        EXPECT_EQ(cinematics->GetVideo(), c.video);
        EXPECT_EQ(fixture.MessageKey(), c.key);
        EXPECT_GT(fixture.game->GetStratGame()->GetMyrmecolMessage().GetText().GetLength(), 0);
        EXPECT_EQ(fixture.myrmecol->messagesShown, 1);
        EXPECT_TRUE(fixture.myrmecol->IsDisabled());

        // 136 ends it: the cinematics window leaves the back and hides, the Myrmecol window is back.
        fixture.game->DispatchCommand(136, nullptr, 0);
        EXPECT_EQ(fixture.game->GetState(), CGameApp::asGeosphere);
        EXPECT_TRUE(cinematics->IsHidden());
        EXPECT_FALSE(cinematics->StaysBehind());
        EXPECT_FALSE(fixture.myrmecol->IsDisabled());
    }
}

// From message number 2 on there is no message: the video window is shown and the Myrmecol window
// deactivated, and nothing else happens.
TEST(MyrmecolMessage, LaterNumbersOnlyShowTheVideoWindow)
{
    MessageFixture fixture;
    ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
    ASSERT_NE(fixture.myrmecol, nullptr);
    fixture.myrmecol->SetMessageNumber(2);
    CCinematicsScreen* cinematics = fixture.game->GetCinematicsWnd();
    const int videoBefore = cinematics->GetVideo();
    fixture.game->DispatchCommand(135, nullptr, 0);
    EXPECT_EQ(fixture.game->GetState(), CGameApp::asMyrmecolVideo);
    EXPECT_FALSE(cinematics->IsHidden());
    EXPECT_TRUE(cinematics->StaysBehind());
    EXPECT_EQ(cinematics->GetVideo(), videoBefore);
    EXPECT_EQ(fixture.MessageKey(), "");
    EXPECT_EQ(fixture.myrmecol->messagesShown, 0);
    EXPECT_TRUE(fixture.myrmecol->IsDisabled());
}

// A configuration without the message's EventWav record still plays the video; the window shows an
// empty text.
TEST(MyrmecolMessage, AMissingEventWavRecordGivesAnEmptyText)
{
    MessageFixture fixture;
    ASSERT_TRUE(fixture.started) << fixture.shell.Failure();
    g_GameConfigDB->eventWavTable.Records().clear();
    fixture.game->GetStratGame()->SetMyrmecolMessage(olk::CLocString("OLD"));
    fixture.myrmecol->SetMessageNumber(0);
    fixture.game->DispatchCommand(135, nullptr, 0);
    EXPECT_EQ(fixture.game->GetCinematicsWnd()->GetVideo(), 6);
    EXPECT_EQ(fixture.MessageKey(), "");
    EXPECT_EQ(fixture.game->GetStratGame()->GetMyrmecolMessage().GetText().GetLength(), 0);
    EXPECT_EQ(fixture.myrmecol->messagesShown, 1);
}

} // namespace
