#pragma once

#include <cstdarg>
#include <cstdint>

// The log output that the engine application gives the log facility: it discards every record, so
// no log file is ever opened. Every operation does nothing.
class NullLogSink
{
public:
    virtual ~NullLogSink() = default;
    virtual int WriteText(const char*) { return 0; }
    virtual int WriteLine(const char*) { return 0; }
    virtual int Query() { return 0; }
    virtual int Record(int /*level*/, uint32_t /*flags*/, const char* /*format*/, va_list /*args*/) { return 0; }
    virtual void NotifyOpened() {}
    virtual void NotifyClosed() {}
    virtual void SetChannel(int /*channel*/, uint32_t /*flags*/) {}

    // Formats nothing either: the printf-style entry of Record.
    int Print(int level, uint32_t flags, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        int result = Record(level, flags, format, args);
        va_end(args);
        return result;
    }
};
