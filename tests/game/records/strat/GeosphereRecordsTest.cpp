/*
 * Writes the globe's rotation and zoom controller, its resource pool and the globe model to record
 * text, reads the text back and compares the results. LoadSave does both jobs: a first argument of
 * 14 writes and 13 reads, while the mask picks the content, 2 for saved state and 1 for
 * configuration, which these records do not have. Most tests load a saved text into an object that
 * starts out different, then edit or cut the text to see which input fails and which is corrected.
 * A return of 0 means success and -2 a key that did not match.
 */
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/bases/CResourcePool.h"
#include "game/globe/geosphere/GeosphereController.h"

#include "olk/LogFacility.h"
#include "tests/game/records/strat/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace rectest;

namespace {
std::string SaveController(GeosphereController& controller, int mask = 2)
{
    return WriteText([&](CMDSStream* s) { controller.LoadSave(14, s, "geosphereController", mask); });
}

// Hands back LoadSave's own code so that a test can tell a refused record from a corrected one.
// The key has to stay the same as in SaveController, since the two are used as a pair.
int LoadController(GeosphereController& controller, const std::string& text, int mask = 2)
{
    Reading in(text, true);
    return controller.LoadSave(13, &in.stream, "geosphereController", mask);
}

// A controller in the middle of a turn, tilt and zoom.
GeosphereController MidMove()
{
    // Both moves begin at time 0, and the update at 300 stops before the tilt has reached -20.
    // Current angles and target angles therefore differ, which lets a test see which of them a
    // load brings back.
    GeosphereController controller;
    controller.GoTo(60, -20, 0);
    controller.ZoomIn(4, 0);
    controller.Update(300);
    return controller;
}

// Removes one line by its key, counting occurrences from 0. The text must hold the key at least
// occurrence + 1 times, because the search results are used unchecked.
std::string Without(std::string text, const std::string& line, int occurrence)
{
    size_t at = std::string::npos, from = 0;
    for (int i = 0; i <= occurrence; ++i) {
        at = text.find(line, from);
        // Starting one past the last hit moves the next search on to the following occurrence, so
        // 0 stops at the first hit and 1 at the second.
        from = at + 1;
    }
    const size_t end = text.find('\n', at);
    // The count includes the newline itself. The indentation in front of the key stays and runs
    // into the next line.
    text.erase(at, end + 1 - at);
    return text;
}
}   // namespace

TEST(GeosphereRecords, ControllerWritesTheTargetAndStartKeysTwice)
{
    GeosphereController controller = MidMove();
    const std::string text = SaveController(controller);
    EXPECT_EQ(text.rfind("geosphereController GeosphereController RECORD", 0), 0u) << text;
    // The keys are listed in file order. The three desired keys appear first with the target (-20
    // and 60) and then again with the start (0 and 0), so only their position tells the two sets
    // apart.
    const char* const order[] = {"zoomFactor FLT", "xrot FLT", "yrot FLT", "zrot FLT", "desiredZoomStep INT 4",
                                 "oldZoomFactor FLT", "desiredXRot FLT -20", "desiredYRot FLT", "desiredRot FLT 60",
                                 "desiredXRot FLT 0", "desiredYRot FLT", "desiredRot FLT 0", "zoomFactorV0 FLT",
                                 "zoomFactorVMax FLT", "xrotV0 FLT", "yrotV0 FLT", "zrotV0 FLT", "xrotMax FLT",
                                 "yrotMax FLT", "zrotMax FLT", "zoomFactorS FLT", "xrotS FLT -20", "yrotS FLT",
                                 "zrotS FLT 60", "END_OF_GeosphereController"};
    size_t from = 0;
    for (const char* key : order) {
        const size_t at = text.find(key, from);
        ASSERT_NE(at, std::string::npos) << key << "\n" << text;
        // Moving past each hit forces the next key to be found later in the text. Without it the
        // second desiredXRot could match the first one and the order would go unchecked.
        from = at + 1;
    }
}

TEST(GeosphereRecords, AControllerSavedMidMoveComesBackAtRest)
{
    GeosphereController saved = MidMove();
    const float tilt = saved.xrot, spin = saved.zrot;
    // Guards the setup: had the tilt already arrived at -20, restoring the target and restoring
    // the current angle would look the same below.
    ASSERT_NE(tilt, -20.0f);
    const std::string text = SaveController(saved);

    // Loaded into a controller that is itself moving in Myrmecol mode.
    GeosphereController loaded;
    loaded.SetMyrmecolMode();
    loaded.GoTo(-30, 10, 250);
    ASSERT_EQ(LoadController(loaded, text), 0);
    // The mode was set before the load and has to be gone afterwards, together with its effect on
    // the rotation step.
    EXPECT_FALSE(loaded.myrmecolMode);
    EXPECT_EQ(loaded.rotationStep, 25.0f);
    EXPECT_EQ(loaded.desiredZoomStep, 4);
    // The zoom jumps to the value that belongs to step 4 instead of staying at the factor it had
    // when saved.
    EXPECT_EQ(loaded.zoomFactor, 0.667f);
    // The text keeps the angles to its printed precision.
    EXPECT_FLOAT_EQ(loaded.desiredRot, spin);
    EXPECT_FLOAT_EQ(loaded.desiredXRot, tilt);
    EXPECT_EQ(loaded.zrotS, saved.zrotS);
    EXPECT_EQ(loaded.xrotMax, saved.xrotMax);
    EXPECT_EQ(loaded.oldZoomFactor, saved.oldZoomFactor);
    // The times lie shortly and long after the turn that the loaded controller began at 250. If
    // anything of that turn were left, one of these updates would move the angles away from their
    // targets.
    for (int now : {260, 400, 2000}) {
        loaded.Update(now);
        EXPECT_EQ(loaded.zrot, loaded.desiredRot);
        EXPECT_EQ(loaded.xrot, loaded.desiredXRot);
        EXPECT_FLOAT_EQ(loaded.zrot, spin);
        EXPECT_EQ(loaded.zoomFactor, 0.667f);
    }

    // Saved again, it differs only in the zoom and the target angles.
    GeosphereController atRest = saved;
    atRest.zoomFactor = 0.667f;
    atRest.desiredRot = spin;
    atRest.desiredXRot = tilt;
    // The expected text is built from the original by applying the same three changes, so a
    // difference in any other saved field makes the comparison fail.
    EXPECT_EQ(SaveController(loaded), SaveController(atRest));
}

TEST(GeosphereRecords, EachDoubledKeyMissingOnceFails)
{
    GeosphereController saved = MidMove();
    const std::string text = SaveController(saved);
    for (const char* key : {"desiredXRot FLT", "desiredYRot FLT", "desiredRot FLT"}) {
        // The first pass removes the target's line and the second the start's line. Each must fail
        // by itself, since a reader that accepted one of the pair would shift later values into
        // the wrong field.
        for (int occurrence : {0, 1}) {
            SCOPED_TRACE(testing::Message() << key << " " << occurrence);
            GeosphereController loaded;
            loaded.SetMyrmecolMode();
            EXPECT_EQ(LoadController(loaded, Without(text, key, occurrence)), -2);
            // The post-load step did not run.
            EXPECT_TRUE(loaded.myrmecolMode);
        }
    }
}

TEST(GeosphereRecords, ControllerUnderTheTemplateMaskAloneIsSkipped)
{
    GeosphereController controller = MidMove();
    EXPECT_EQ(SaveController(controller, 1), "");
    GeosphereController loaded;
    // Even an empty text succeeds here because nothing is read from it. With mask 2 the same text
    // is an error, as the first cut in the next test shows.
    EXPECT_EQ(LoadController(loaded, "", 1), 0);
    EXPECT_EQ(loaded.desiredZoomStep, 0);
}

TEST(GeosphereRecords, CraftedControllersFailOrFallBack)
{
    olk::CAssertReturnScope returning;
    GeosphereController saved = MidMove();
    const std::string text = SaveController(saved);

    // A zoom step past the table comes back as the last step.
    std::string farStep = text;
    farStep.replace(farStep.find("desiredZoomStep INT 4"), 21, "desiredZoomStep INT 2000000000");
    GeosphereController loaded;
    ASSERT_EQ(LoadController(loaded, farStep), 0);
    EXPECT_EQ(loaded.desiredZoomStep, 6);
    EXPECT_EQ(loaded.zoomFactor, 1.0f);
    // The same controller is used again, so the 0 expected here replaces the 6 left by the load
    // before.
    std::string negative = text;
    negative.replace(negative.find("desiredZoomStep INT 4"), 21, "desiredZoomStep INT -3");
    ASSERT_EQ(LoadController(loaded, negative), 0);
    EXPECT_EQ(loaded.desiredZoomStep, 0);
    EXPECT_EQ(loaded.zoomFactor, 0.0f);
    // Counts from the corrected step: 0 + 1 gives 1, whereas a stored -3 would have given -2.
    loaded.ZoomIn(1, 0);
    EXPECT_EQ(loaded.desiredZoomStep, 1);

    // Cut anywhere, the record fails and nothing crashes.
    for (size_t cut = 0; cut < text.size(); cut += 7) {
        GeosphereController partial;
        EXPECT_NE(LoadController(partial, text.substr(0, cut)), 0) << cut;
    }
}

TEST(GeosphereRecords, ResourcePoolRoundTripsSignedAmounts)
{
    CResourcePool pool;
    pool.human = 1200;
    pool.cyborg = -35;
    pool.psionic = 0;
    const std::string text =
        WriteText([&](CMDSStream* s) { pool.LoadSave(14, s, "resourcePool", 2); });
    // Compares the whole text, which fixes the indentation, the line ends, the order of the keys
    // and the record's type name, Resources, as part of the format.
    EXPECT_EQ(text, "resourcePool Resources RECORD\r\n  human INT 1200\r\n  cyborg INT -35\r\n"
                    "  psionic INT 0\r\nEND_OF_Resources\r\n");
    CResourcePool loaded;
    Reading in(text, true);
    ASSERT_EQ(loaded.LoadSave(13, &in.stream, "resourcePool", 2), 0);
    EXPECT_EQ(loaded.human, 1200);
    EXPECT_EQ(loaded.cyborg, -35);
    EXPECT_EQ(loaded.psionic, 0);

    // Nothing under the template mask; a misnamed key fails.
    EXPECT_EQ(WriteText([&](CMDSStream* s) { pool.LoadSave(14, s, "resourcePool", 1); }), "");
    std::string wrong = text;
    wrong.replace(wrong.find("cyborg"), 6, "cyborgs");
    CResourcePool failed;
    Reading bad(wrong, true);
    EXPECT_EQ(failed.LoadSave(13, &bad.stream, "resourcePool", 2), -2);
    // The amount read before the bad key stays in the object, so a failed load does not leave the
    // pool as it was.
    EXPECT_EQ(failed.human, 1200);
}

// The globe model's record: the selection, cameras, flying base, pool, structure tables and the
// Myrmecol masks round-trip; positions outside the lists after a load select nothing.
TEST(GeosphereRecord, RoundTripsAndDropsPositionsOutsideTheLists)
{
    auto makeGlobe = [] {
        auto globe = std::make_unique<CGeosphere>();
        // Area positions are checked against this list when a globe is loaded, so it needs its
        // size beforehand. With three areas the valid positions are 0 to 2.
        globe->geoGameStruct.geoAreasList.resize(3);
        return globe;
    };
    auto save = [](CGeosphere& globe, int mask) {
        return WriteText([&](CMDSStream* s) { globe.LoadSave(14, s, "geosphere", mask); });
    };
    auto globe = makeGlobe();
    globe->selectedAreaId = 2;
    globe->focusedAreaId = 1;
    globe->myrmecolA = 0x10005u;
    globe->myrmecolR = 3u;
    globe->GetResourcePool().human = 120;
    EXPECT_TRUE(save(*globe, 1).empty());   // the configuration content has none of it
    const std::string text = save(*globe, 2);
    ASSERT_EQ(text.rfind("geosphere Geosphere RECORD", 0), 0u) << text.substr(0, 80);
    // The mask is written as a decimal integer: 0x10005 is 65536 + 5, or 65541.
    for (const char* key : {"selectedAreaId INT 2", "geoGameStruct GeoGameStructItems RECORD", "myrmecolA INT 65541"})
        EXPECT_NE(text.find(key), std::string::npos) << key;

    auto loaded = makeGlobe();
    {
        Reading in(text, true);
        ASSERT_EQ(loaded->LoadSave(13, &in.stream, "geosphere", 2), 0);
    }
    EXPECT_EQ(loaded->selectedAreaId, 2);
    EXPECT_EQ(loaded->focusedAreaId, 1);
    EXPECT_EQ(loaded->myrmecolA, 0x10005u);
    EXPECT_EQ(loaded->GetResourcePool().human, 120);
    // Writing the loaded globe again covers the saved fields that have no check of their own
    // above.
    EXPECT_EQ(save(*loaded, 2), text);

    // Positions from a crafted file: past the three areas, below -1, a base where there is none.
    std::string crafted = text;
    // 3 is the first position past the list, and the one used above, 2, is the last inside it.
    crafted.replace(crafted.find("selectedAreaId INT 2"), 20, "selectedAreaId INT 3");
    crafted.replace(crafted.find("focusedAreaId INT 1"), 19, "focusedAreaId INT -7");
    crafted.replace(crafted.find("selectedBaseId INT -1"), 21, "selectedBaseId INT 0");
    auto refused = makeGlobe();
    {
        olk::CAssertReturnScope scope;
        Reading in(crafted, true);
        // Bad positions do not fail the load. They become -1 while the rest of the record is still
        // taken, as the mask checked at the end shows.
        EXPECT_EQ(refused->LoadSave(13, &in.stream, "geosphere", 2), 0);
    }
    EXPECT_EQ(refused->selectedAreaId, -1);
    EXPECT_EQ(refused->focusedAreaId, -1);
    EXPECT_EQ(refused->selectedBaseId, -1);
    EXPECT_EQ(refused->myrmecolR, 3u);
}
