#pragma once

#include "olk/LogFacility.h"

#include <string>
#include <vector>

// Collects the log lines written while it lives (the program's log facility for the test).
class LogCapture
{
public:
    LogCapture() : m_facility(this, &LogCapture::Record, "test") {}

    const std::vector<std::string>& Lines() const { return m_lines; }
    bool Contains(const std::string& text) const
    {
        for (const std::string& line : m_lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static int Record(uint32_t, const char* text, void* context)
    {
        static_cast<LogCapture*>(context)->m_lines.emplace_back(text ? text : "");
        return 0;
    }

    olk::LogFacility m_facility;
    std::vector<std::string> m_lines;
};
