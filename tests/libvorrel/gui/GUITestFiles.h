#pragma once

// What the GUI tests share around definition files: the fixtures' text, a window's written
// definition and the report lines a reader logs.

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "olk/LogFacility.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Collects the lines reported while it lives.
class ReportLog
{
public:
    ReportLog() : m_facility(this, &ReportLog::Record, "test") {}
    const std::vector<std::string>& Lines() const { return m_lines; }
    bool Contains(const char* text) const
    {
        for (const std::string& line : m_lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static int Record(uint32_t, const char* text, void* context)
    {
        static_cast<ReportLog*>(context)->m_lines.emplace_back(text ? text : "");
        return 0;
    }
    olk::LogFacility m_facility;
    std::vector<std::string> m_lines;
};

// The text of a file in the GUI tests' fixtures folder (empty when it cannot be read).
inline std::string Fixture(const char* name)
{
    std::ifstream in(std::string(TESSARINE_GUI_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The window's definition as the text writer puts it.
inline std::string Written(CGUIWnd& window)
{
    MDSTextOutStream out(false);
    window.WriteDefinition(out);
    return out.MemoryText() ? out.MemoryText() : "";
}
