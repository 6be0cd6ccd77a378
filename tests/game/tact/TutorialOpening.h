#pragma once

// The tutorial mission's opening (its landing's story scene and topic) passed over, for the tests
// that enter the tutorial mission to try other matters.

#include "game/configdb/tables/TutorialList.h"
#include "game/shell/app/CGameApp.h"
#include "game/shell/app/CGameRoot.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/story/CTactEvents.h"

namespace tacttest {

// The topic the tutorial mission raises at its landing, where its map has a teleport pad.
constexpr int TUTORIAL_TOPIC_TELEPORT = 22;
// The story event of the tutorial mission's landing.
constexpr const char* TUTORIAL_LANDING = "Landing on Reticulan Laputa";

// Marks the opening passed over before it can come: the landing's scene counts as played and its
// topic as shown as soon as the mission object exists, and the start checks as done once the
// mission's managers exist (their making clears that mark). Run around every frame of the road into
// the mission; nothing without a mission.
inline void SkipTutorialOpeningOnceLoaded(CGameApp& game)
{
    // The application's own mission object (the current one may be left over from an earlier game).
    auto* tact = dynamic_cast<CTactGame*>(game.GetTactGame());
    if (!tact)
        return;
    TactEvent& events = tact->GetTactEventList();
    if (const int landing = events.FindByName(TUTORIAL_LANDING); landing >= 0)
        events.events[size_t(landing)].isPassed = true;
    if (CTutorialList* topics = game.GetGameRoot() ? game.GetGameRoot()->GetTutorialList() : nullptr)
        if (topics->IsValidIndex(TUTORIAL_TOPIC_TELEPORT))
            topics->GetTopic(TUTORIAL_TOPIC_TELEPORT).processed = true;
    if (tact->GetManager(TMS_UNIT))
        tact->SetMissionStartEventChecked(true);
}

}   // namespace tacttest
