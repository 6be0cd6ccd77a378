#pragma once

// A test on the packed game data: the pack opened as the global archive, inside a returning report
// scope, with every report collected in `reports`. A derived test calls SetUp first and reads its
// files after it when no fatal failure occurred. And the texts of the packed localisation pack.

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/LocalizationPack.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

inline std::string ShippedLocalizationPath()
{
    return std::string(TESSARINE_RUN_DIR) + "/Localization/LocalizationPack.vfs";
}

// The string files of each language of a localisation pack, read as the game reads them; empty when
// its language index does not read. A string file that does not read fails the test.
inline std::vector<std::unique_ptr<LocalizationLanguage>> ReadLanguages(olk::CVirtualFileSystem& pack)
{
    std::vector<std::unique_ptr<LocalizationLanguage>> languages;
    std::unique_ptr<Loader> index(OpenLoader(&pack, LocalizationPack::INDEX_FILE));
    if (!index)
        return languages;
    LocalizationPack names("", nullptr);
    if (names.ReadLanguageIndex(*index) != 0)
        return languages;
    for (int i = 0; i < names.GetLanguageCount(); ++i) {
        auto language = std::make_unique<LocalizationLanguage>();
        language->name = names.GetLanguage(i).name;
        for (const olk::CAString& file : names.GetLanguage(i).fileNames) {
            std::unique_ptr<Loader> loader(OpenLoader(&pack, file.c_str()));
            EXPECT_NE(loader, nullptr) << file.c_str();
            if (loader) {
                EXPECT_EQ(LocalizationPack::ReadStringFile(*loader, *language), 0) << file.c_str();
            }
        }
        languages.push_back(std::move(language));
    }
    return languages;
}

// The keys with a non-empty text of a language, by package.
inline std::map<std::string, std::set<std::string>> TextKeys(const LocalizationLanguage& language)
{
    std::map<std::string, std::set<std::string>> keys;
    for (const auto& package : language.packages)
        for (const LocalizationString& entry : package->entries)
            if (!entry.text.IsEmpty())
                keys[package->name.c_str() ? package->name.c_str() : ""].insert(entry.key.c_str() ? entry.key.c_str() : "");
    return keys;
}

class ShippedPackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(olk::LogFacility::GetCurrent(), nullptr);
        facility = std::make_unique<olk::LogFacility>(nullptr, CollectReport, "test");
        s_reports = &reports;
        data = std::make_unique<olk::CFatVirtualFileSystem>((std::string(TESSARINE_RUN_DIR) + "/GameData.vfs").c_str(),
                                                            olk::VFS_READ);
        ASSERT_TRUE(data->IsValid());
        olk::g_vfs = data.get();
    }
    void TearDown() override
    {
        olk::g_vfs = nullptr;
        s_reports = nullptr;
        facility.reset();
    }

    olk::CAssertReturnScope scope;
    std::unique_ptr<olk::LogFacility> facility;
    std::vector<std::string> reports;
    std::unique_ptr<olk::CFatVirtualFileSystem> data;

private:
    static int CollectReport(uint32_t, const char* text, void*)
    {
        if (s_reports)
            s_reports->push_back(text ? text : "");
        return 0;
    }
    static inline std::vector<std::string>* s_reports = nullptr;
};
