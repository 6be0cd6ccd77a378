#pragma once

// A test on the packed game data: the pack opened as the global archive, inside a returning report
// scope, with every report collected in `reports`. A derived test calls SetUp first and reads its
// files after it when no fatal failure occurred.

#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
