// Scanner waves: a wave lives one second of the program manager's clock and goes at the first
// update after that; the record "CScannerWaves" reads back byte for byte, and waves that cannot be
// shown (a life of no ticks, a figure that is no number) are dropped with a report.

#include "game/units/combat/CScannerWaves.h"

#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "olk/LogFacility.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

namespace {

// A list of waves is run against a clock that the tests move by hand, so expiry can be checked to
// the exact 10 ms step. The clock must be set before a wave is added, because the expiry is worked
// out from it at that moment. For the record, Save turns a list into text and Load reads that
// text, as it is or altered, into a second list on the same clock.
constexpr int SAVE = lsSave | lsOpen | lsClose;
constexpr int LOAD = lsLoad | lsOpen | lsClose;

class ScannerWaves : public ::testing::Test
{
protected:
    void SetUp() override { waves.SetClock(&clock); }

    // The clock moves on by whole 10 ms steps.
    void Advance(uint32_t ms)
    {
        // Rounds up to whole steps: with a period of 10, Advance(15) ticks twice and moves the
        // clock by 20 ms.
        for (uint32_t t = 0; t < ms; t += ProgramManager::CLOCK_PERIOD)
            clock.OnTimerTick();
    }

    std::string Save(CScannerWaves& list)
    {
        return mdstest::WriteText([&](CMDSStream* s) {
            EXPECT_EQ(list.LoadSave(SAVE, s, "CScannerWaves::instance", lsmState), 0);
        });
    }

    // Returns the result of LoadSave instead of checking it, so the caller can name the case that
    // failed.
    int Load(CScannerWaves& list, const std::string& text)
    {
        olk::CAssertReturnScope returning;
        mdstest::Reading in(text, true);
        return list.LoadSave(LOAD, &in.stream, "CScannerWaves::instance", lsmState);
    }

    // Declared before waves, so the clock outlives the list that points to it.
    ProgramManager clock;
    CScannerWaves waves;
};

TEST_F(ScannerWaves, AWaveLastsOneSecondAndGoesAtTheNextUpdate)
{
    Advance(5000);
    waves.AddWave(Vector3(100, 200, 0), 1500.0f);
    ASSERT_EQ(waves.GetWaves().size(), 1u);
    const SScannerWave& w = waves.GetWaves()[0];
    // The clock stood at 5000 when the wave was added, and 1000 ms of life are added to that.
    EXPECT_EQ(w.expiry, 6000u);
    EXPECT_EQ(w.ticksTotal, 30);
    EXPECT_EQ(w.ticksLeft, 30);
    EXPECT_EQ(w.range, 1500.0f);
    Advance(1000);   // T + 1000
    waves.Update();
    EXPECT_EQ(waves.GetWaves().size(), 1u) << "still there at T + 1000";
    // One step of the clock, the smallest possible: at 6000 the wave is kept, at 6010 it is past
    // its expiry.
    Advance(10);
    waves.Update();
    EXPECT_TRUE(waves.GetWaves().empty()) << "gone at the first update after that";
}

// The first two waves are added at 100 and expire at 1100, the third at 600 and expires at 1600.
// The update at 1200 must remove two neighbours in one pass and keep the third.
TEST_F(ScannerWaves, WavesThatExpireTogetherGoTogetherAndLaterOnesStay)
{
    Advance(100);
    waves.AddWave(Vector3(0, 0, 0), 500.0f);
    waves.AddWave(Vector3(50, 0, 0), 500.0f);
    Advance(500);
    waves.AddWave(Vector3(90, 0, 0), 700.0f);
    Advance(600);
    waves.Update();
    ASSERT_EQ(waves.GetWaves().size(), 1u);
    EXPECT_EQ(waves.GetWaves()[0].range, 700.0f);
}

TEST(ScannerWaveMatrix, PlacesAtThePointScaledByProgressAndRange)
{
    // The scale is 0.5 * 1200 / 100 = 6, so a point 100 out along x lands 600 from the centre, at
    // 610.
    const Matrix4 m = CScannerWaves::WaveMatrix(Vector3(10, 20, 30), 0.5f, 1200.0f);
    Vector3 p;
    m.TransformPoint(Vector3(100, 0, 0), p);   // the model's bubble has radius 100
    EXPECT_NEAR(p.x, 10.0f + 600.0f, 1e-3f);
    EXPECT_NEAR(p.y, 20.0f, 1e-3f);
    EXPECT_NEAR(p.z, 30.0f, 1e-3f);
}

TEST_F(ScannerWaves, TheRecordReadsBackByteForByte)
{
    waves.AddWave(Vector3(100.5f, -200.25f, 3.0f), 1500.0f);
    waves.AddWave(Vector3(7, 8, 9), 250.0f);
    const std::string text = Save(waves);
    EXPECT_NE(text.find("CScannerWaves::instance CScannerWaves RECORD"), std::string::npos) << text;
    EXPECT_NE(text.find("SScannerWave"), std::string::npos);
    CScannerWaves copy;
    copy.SetClock(&clock);
    ASSERT_EQ(Load(copy, text), 0);
    ASSERT_EQ(copy.GetWaves().size(), 2u);
    EXPECT_EQ(copy.GetWaves()[1].pos.x, 7.0f);
    // Saving the copy again compares every saved field at once, including those not checked one by
    // one.
    EXPECT_EQ(Save(copy), text);
    // A loaded wave's time is not saved: it goes at the first update.
    Advance(10);
    copy.Update();
    EXPECT_TRUE(copy.GetWaves().empty());
}

// A wave without a positive life or a finite range is dropped, while a ticksLeft outside 0 to
// ticksTotal is pulled back to the nearer end: 99 becomes 30 and -3 becomes 0.
TEST_F(ScannerWaves, LoadedWavesThatCannotBeShownAreDroppedWithAReport)
{
    waves.AddWave(Vector3(1, 2, 3), 400.0f);
    const std::string text = Save(waves);
    struct Case
    {
        const char* what;
        const char* pattern;
        const char* replacement;
        size_t kept;
        int ticksLeft;
    };
    // The first row replaces the text with itself and shows that the unaltered record loads.
    const Case cases[] = {
        {"as saved", "ticksLeft INT", "ticksLeft INT", 1, 30},
        {"a life of no ticks", "ticksTotal INT 30", "ticksTotal INT 0", 0, 0},
        {"a negative life", "ticksTotal INT 30", "ticksTotal INT -4", 0, 0},
        {"a radius that is no number", "range FLT [^\\r\\n]+", "range FLT nan", 0, 0},
        {"progress beyond its life", "ticksLeft INT 30", "ticksLeft INT 99", 1, 30},
        {"progress below nothing", "ticksLeft INT 30", "ticksLeft INT -3", 1, 0},
    };
    for (const Case& c : cases) {
        CScannerWaves copy;
        copy.SetClock(&clock);
        // The patterns rely on the saved form of name, type and value. regex_replace returns the
        // text unchanged when nothing matches, so they must follow any change of that form.
        const std::string damaged =
            std::regex_replace(text, std::regex(c.pattern), c.replacement, std::regex_constants::format_first_only);
        // Dropping a wave does not fail the load; the result is 0 in every case.
        ASSERT_EQ(Load(copy, damaged), 0) << c.what;
        ASSERT_EQ(copy.GetWaves().size(), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(copy.GetWaves()[0].ticksLeft, c.ticksLeft) << c.what;
        }
        copy.RebuildNodes();   // without a scene: no models, no failure
        copy.Update();
    }
}

}   // namespace
