#pragma once

// What the map tests share: platform lists built from CR LF keyword text, floors built in code, and
// a log facility that keeps the reports a reader makes inside its returning scope.

#include "game/map/platforms/PlatformCreator.h"
#include "libvorrel/core/Loader.h"
#include "olk/LogFacility.h"

#include <string>
#include <vector>

namespace maptest {

// Lines joined with CR LF, as the shipped files are written.
inline std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

inline int ReadList(PlatformCreator& creator, const std::string& text)
{
    TextLoader loader(text.c_str());
    return creator.Read(loader);
}

// Keeps every report made while it lives (reports inside a returning scope come back as -1).
class ReportLog
{
public:
    ReportLog() : m_facility(this, &ReportLog::Record, "test") {}
    const std::vector<std::string>& Reports() const { return m_reports; }
    bool Mentions(const char* text) const
    {
        for (const std::string& report : m_reports)
            if (report.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static int Record(uint32_t, const char* text, void* context)
    {
        static_cast<ReportLog*>(context)->m_reports.emplace_back(text);
        return 0;
    }
    std::vector<std::string> m_reports;
    olk::LogFacility m_facility;
};

// A floor of w x h fields with field 0 at start, passable.
inline SPlatformDef Floor(int w, int h, Vector3 start = Vector3(0.0f, 0.0f, 0.0f))
{
    SPlatformDef p;
    p.width = w;
    p.height = h;
    p.axis = 2;
    p.passable = 1;
    p.ceiling = 6;
    p.start = start;
    return p;
}

}   // namespace maptest
