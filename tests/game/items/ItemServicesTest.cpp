// The keys of numbered texts and the name tables of influencers: the texts the configuration
// database looks up must come out exactly as they are written in the string tables.
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Key(int number, const char* suffix)
{
    char key[48];
    size_t length = itemsvc::NumberedKey(key, number, suffix);
    EXPECT_EQ(length, std::strlen(key));
    return key;
}

TEST(NumberedKeys, NumbersAreAtLeastThreeCharactersWide)
{
    struct Case {
        int number;
        const char* suffix;
        const char* key;
    };
    const Case cases[] = {
        {0, "NAME", "000::NAME"},
        {7, "NAME", "007::NAME"},
        {42, "PLURAL", "042::PLURAL"},
        {999, "SHORT_DESCRIPTION", "999::SHORT_DESCRIPTION"},
        {1000, "TEXT", "1000::TEXT"},
        {-5, "NAME", "-05::NAME"},
        {-42, "NAME", "-42::NAME"},
        {-123, "NAME", "-123::NAME"},
        {INT_MAX, "NAME", "2147483647::NAME"},
        {INT_MIN, "NAME", "-2147483648::NAME"},
        {5, "", "005::"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Key(c.number, c.suffix), c.key) << c.number;
}

TEST(NumberedKeys, LongSuffixesAreCutToTheBuffer)
{
    const std::string suffix(60, 'X');
    std::string key = Key(-2147483647 - 1, suffix.c_str());
    EXPECT_EQ(key.size(), 47u);
    EXPECT_EQ(key, "-2147483648::" + std::string(34, 'X'));
}

// Every number the records use, and the edges, give the text the C library formats.
TEST(NumberedKeys, SameTextAsTheFormattedNumber)
{
    const int edges[] = {INT_MIN, INT_MIN + 1, -1000, -100, -99, -10, -9, -1, INT_MAX - 1, INT_MAX};
    auto check = [](int number) {
        char expected[48];
        std::snprintf(expected, sizeof expected, "%03d::%s", number, "DESCRIPTION");
        ASSERT_EQ(Key(number, "DESCRIPTION"), expected);
    };
    for (int number = -1100; number <= 11000; ++number)
        check(number);
    for (int number : edges)
        check(number);
}

TEST(InfluencerNames, EveryNameReadsBackToItsNumber)
{
    struct Table {
        int (*parse)(const char*);
        const char* (*text)(int);
    };
    const Table tables[] = {
        {ParseEffectTarget, EffectTargetText}, {ParseDamageKind, DamageKindText},
        {ParseAttributeKind, AttributeKindText}, {ParseStanceKind, StanceKindText},
        {ParseWeaponClass, WeaponClassText},   {ParseUsageKind, UsageKindText},
        {ParseDetectionKind, DetectionKindText},
    };
    for (const Table& table : tables) {
        int count = 0;
        for (int value = 1; table.text(value); ++value) {
            count = value;
            const std::string name = table.text(value);
            EXPECT_EQ(table.parse(name.c_str()), value) << name;
            // Names sharing the first letters, or a longer or shorter name, are not equal.
            EXPECT_EQ(table.parse((name + "x").c_str()), 0) << name;
            EXPECT_EQ(table.parse(name.substr(0, name.size() - 1).c_str()), 0) << name;
        }
        EXPECT_GT(count, 5);
        EXPECT_EQ(table.parse(""), 0);
        EXPECT_EQ(table.parse(nullptr), 0);
    }
}

}   // namespace
