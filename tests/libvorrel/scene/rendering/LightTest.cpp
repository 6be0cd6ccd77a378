// LIGHT records: our fixture file of four lights, the round trip, the kinds by name, and malformed
// records.

#include "libvorrel/scene/rendering/Light.h"

#include "tests/libvorrel/scene/SceneFixtures.h"
#include "libvorrel/bsp/LightMapBase.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string Write(const Light& light, int* result = nullptr)
{
    MDSTextOutStream out(false);
    // The return value is kept apart from the text, so a caller can tell a refused save from the
    // empty string alone.
    const int r = light.Save(out);
    if (result)
        *result = r;
    return out.MemoryText() ? out.MemoryText() : "";
}

int Read(Light& light, const std::string& text)
{
    olk::CAssertReturnScope returning;
    std::unique_ptr<Loader> loader(NewTextLoader(text));
    // Loads into the caller's light without resetting it. The tests of empty and broken records
    // rely on this to see which fields were touched.
    return light.Load(*loader);
}

}

TEST(Light, ReadsTheFixtureRecordsInOrder)
{
    const std::string text = FixtureText("lights.txt");
    olk::CAssertReturnScope returning;
    std::unique_ptr<Loader> loader(NewTextLoader(text));
    struct Expected { const char* name; int kind; bool enabled; };
    const Expected expected[] = {{"lamp", Light::KIND_OMNI, true}, {"spot", Light::KIND_SPOT, true},
                                 {"sun", Light::KIND_PARALLEL, true}, {"flare", Light::KIND_OMNI_FLARE, false}};
    // All four lights come from one loader, and each Load goes on where the last one stopped. The
    // table must therefore follow the order of the file.
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        Light light;
        // A failed read leaves the loader somewhere inside a record, so the test ends here instead
        // of comparing the later lights with the wrong text.
        ASSERT_EQ(light.Load(*loader), 0);
        EXPECT_STREQ(light.name.c_str(), e.name);
        EXPECT_EQ(light.kind, e.kind);
        EXPECT_EQ(light.enabled, e.enabled);
        if (e.kind == Light::KIND_OMNI) {
            EXPECT_FLOAT_EQ(light.intensity, 1.5f);
            EXPECT_FLOAT_EQ(light.position[2], 300.0f);
            EXPECT_FLOAT_EQ(light.color[1], 0.5f);
            EXPECT_FLOAT_EQ(light.endRadius, 400.0f);
            EXPECT_FLOAT_EQ(light.cutoff2, 45.0f);
        }
    }
}

TEST(Light, RoundTripKeepsEveryFieldAndTheKindName)
{
    Light light;
    light.name = "flare";
    light.kind = Light::KIND_OMNI_FLARE;
    light.enabled = true;
    light.shadows = true;
    light.intensity = 0.75f;
    light.position[0] = 1;
    light.color[2] = 0.5f;
    light.direction[1] = -1;
    // The two radii and two cutoffs all differ, so a pair swapped in writing or reading shows up
    // below.
    light.fullRadius = 10;
    light.endRadius = 20;
    light.cutoff = 15;
    light.cutoff2 = 25;
    const std::string text = Write(light);
    // The kind is stored as a word and not as its number, so the enum values can change without
    // breaking saved records, but the words cannot.
    EXPECT_NE(text.find("TYPE OMNIFLARE"), std::string::npos) << text;

    Light back;
    ASSERT_EQ(Read(back, text), 0);
    EXPECT_STREQ(back.name.c_str(), "flare");
    EXPECT_EQ(back.kind, Light::KIND_OMNI_FLARE);
    EXPECT_TRUE(back.enabled);
    EXPECT_TRUE(back.shadows);
    EXPECT_FLOAT_EQ(back.intensity, 0.75f);
    EXPECT_FLOAT_EQ(back.position[0], 1.0f);
    EXPECT_FLOAT_EQ(back.color[2], 0.5f);
    EXPECT_FLOAT_EQ(back.direction[1], -1.0f);
    EXPECT_FLOAT_EQ(back.fullRadius, 10.0f);
    EXPECT_FLOAT_EQ(back.endRadius, 20.0f);
    EXPECT_FLOAT_EQ(back.cutoff, 15.0f);
    EXPECT_FLOAT_EQ(back.cutoff2, 25.0f);
    EXPECT_EQ(Write(back), text);
}

TEST(Light, LightWithoutKindWritesNothing)
{
    Light light;
    // Starts at 0 so that the -1 can only have come from Save.
    int result = 0;
    EXPECT_EQ(Write(light, &result), "");
    EXPECT_EQ(result, -1);
}

TEST(Light, EmptyRecordKeepsTheLight)
{
    Light light;
    light.intensity = 3.0f;
    light.kind = Light::KIND_SPOT;
    // An empty record is valid: it returns 0 and changes nothing, even on a light that already has
    // a kind.
    ASSERT_EQ(Read(light, "LIGHT END_OF_LIGHT"), 0);
    EXPECT_FLOAT_EQ(light.intensity, 3.0f);
    EXPECT_EQ(light.kind, Light::KIND_SPOT);
    ASSERT_EQ(Read(light, "LIGHT INTENSITY 1 INTENSITY 2 END_OF_LIGHT"), 0);   // the last one wins
    EXPECT_FLOAT_EQ(light.intensity, 2.0f);
}

TEST(Light, MalformedRecordsFail)
{
    // The last record has a complete value and lacks only END_OF_LIGHT, so running out of text is
    // a failure even between fields. A second LIGHT inside a record is refused like an unknown
    // keyword.
    const char* const records[] = {
        "",
        "NAME \"x\" END_OF_LIGHT",
        "LIGHT TYPE FOO END_OF_LIGHT",
        "LIGHT TYPE",
        "LIGHT LIGHT END_OF_LIGHT",
        "LIGHT NAME \"x\" COLOR 1 2",
        "LIGHT POSITION",
        "LIGHT ENABLED TRUE",
    };
    for (const char* record : records) {
        SCOPED_TRACE(record);
        Light light;
        EXPECT_EQ(Read(light, record), -1);
    }
    Light partial;
    // Fields are stored as they are read and are not rolled back, so after a -1 the caller may
    // hold a half-filled light.
    EXPECT_EQ(Read(partial, "LIGHT INTENSITY 0.5 TYPE FOO"), -1);
    EXPECT_FLOAT_EQ(partial.intensity, 0.5f);   // what was read before the failure stays
}

TEST(Light, BakingClampsTheRecordAndLeavesTheLightAsItIs)
{
    struct Case { float intensity; float recordRed; };
    // The expected red is half the intensity, held between 0 and 1: 1.5 gives 0.75, 3 would give
    // 1.5 and stops at 1, and -1 stops at 0.
    const Case cases[] = {{3.0f, 1.0f}, {-1.0f, 0.0f}, {1.5f, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        // A new calculator for each case, so its light list holds just the one record that is
        // checked below.
        LightMapBase calculator(100.0f, 3, 3, 4, 1, 8, uint8_t(1));
        Light light;
        light.kind = Light::KIND_OMNI;
        light.color[0] = 1.0f;
        light.intensity = c.intensity;
        light.AddToLightmap(&calculator, 0, nullptr);
        // The limits apply to the baked record only; an intensity of 3 or -1 must still be on the
        // light afterwards.
        EXPECT_EQ(light.intensity, c.intensity);
        // Asserted before element 0 is used, since indexing an empty list would be undefined.
        ASSERT_EQ(calculator.lightLists[0].size(), 1u);
        EXPECT_FLOAT_EQ(calculator.lightLists[0][0]->color[0], c.recordRed);
    }
}
