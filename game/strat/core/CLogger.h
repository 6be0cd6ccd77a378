#pragma once

// The event logger: a list of game events (speed changes, missions, research, trainings,
// buildings; combat on the tactical layer) that the log console prints. Each event names an event
// type; the types form a tree read from "Tactical/Configs/Log/LogEventTypes.txt" that fixes each
// type's message template, colour, declared parameters and whether its events are shown. An
// event's text is rendered once, lazily, as hypertext with colour tags.
//
// The types file comes from the archive, which a patch can replace: it is read inside the report
// scope, and every failure is logged and read past. A parameter list is typed and checked against
// its type's declaration before any value is taken; a mismatch is logged and the event dropped.
// The strategic game owns one logger, the tactical game another. Main thread only.

#include "olk/CAString.h"
#include "olk/CLocString.h"
#include "olk/CWString.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class CLogger;
class CMDSStream;
class ConfigFile;
class Loader;

enum LogParamKind
{
    LOG_PARAM_INT = 0,
    LOG_PARAM_FLOAT = 1,
    LOG_PARAM_STRING = 2,
};

struct LogParamDecl
{
    int kind = LOG_PARAM_INT;
    float color[3] = {-1.0f, -1.0f, -1.0f};   // -1: no colour of its own
};

// One value of an event. Record "paramValue": an INT value, or the bits of a FLOAT value, in
// intValue; a STRING value in stringValue.
struct LogParam
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int32_t intValue = 0;
    olk::CWString stringValue;
};

// A value handed to AddLogEvent, with its kind.
struct LogValue
{
    static LogValue Int(int value) { return LogValue{LOG_PARAM_INT, value, 0.0, nullptr}; }
    static LogValue Float(double value) { return LogValue{LOG_PARAM_FLOAT, 0, value, nullptr}; }
    static LogValue Text(const char16_t* value) { return LogValue{LOG_PARAM_STRING, 0, 0.0, value}; }

    int kind = LOG_PARAM_INT;
    int intValue = 0;
    double floatValue = 0.0;
    const char16_t* textValue = nullptr;   // not owned; null reads as empty
};

class CLogEventType
{
public:
    explicit CLogEventType(CLogger* owner) : logger(owner) {}
    virtual ~CLogEventType() = default;
    CLogEventType(const CLogEventType&) = delete;
    CLogEventType& operator=(const CLogEventType&) = delete;

    void GetParamColor(int index, float out[3]) const;   // -1, -1, -1 out of range
    int GetParamKind(int index) const;                    // -1 out of range
    // Depth first: this type, then its children in order; null when none has the name.
    CLogEventType* FindType(const char* typeName);
    // shown from the option node; true when it changed.
    bool RefreshOption();
    void RefreshOptionsRecursive();

    CLogger* logger = nullptr;   // not owned
    olk::CAString name;
    olk::CLocString message;
    olk::CAString messageId;
    float color[3] = {1.0f, 1.0f, 1.0f};
    bool shown = true;
    CLogEventType* parent = nullptr;   // not owned
    olk::CAString parentName;
    std::vector<std::unique_ptr<CLogEventType>> children;
    std::vector<LogParamDecl> params;
    ConfigFile* optionNode = nullptr;   // not owned: a node of the logger's configuration
};

class CLogEvent
{
public:
    CLogEvent() = default;
    CLogEvent(CLogger* owner, CLogEventType* eventType) : logger(owner), type(eventType) {}
    virtual ~CLogEvent() = default;
    CLogEvent(const CLogEvent&) = delete;
    CLogEvent& operator=(const CLogEvent&) = delete;

    void PrepareSave();   // typeName from the type
    void Reset();         // before a load: new, not rendered, no type, no text
    void GetColor(float out[3]) const;
    // The hypertext, once; false without a type.
    bool RenderText();

    // Record "LogEvent": typeName, time, color, params.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    CLogger* logger = nullptr;       // not owned
    CLogEventType* type = nullptr;   // not owned; null when the type is unknown after a load
    olk::CAString typeName;
    int32_t time = 0;                // milliseconds
    float color[3] = {-1.0f, -1.0f, -1.0f};
    std::vector<LogParam> params;
    olk::CLocString text;
    bool rendered = false;
    bool isNew = true;
};

class CLogger
{
public:
    static constexpr const char* DEFAULT_TYPES_FILE = "Tactical/Configs/Log/LogEventTypes.txt";

    CLogger() = default;
    ~CLogger();
    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // The configuration the OPTION paths of the types are fetched from (not owned); without one,
    // the application's configuration when there is an application.
    void SetOptionRoot(ConfigFile* root) { m_optionRoot = root; }
    ConfigFile* GetOptionRoot() const;

    bool LoadEventTypesFile(const char* fileName);   // stores the name; true when read
    // Reads the file from the archive: 0, or -1 when it cannot be opened or the read fails (the
    // types read before the failure stay).
    int LoadEventTypes(const char* fileName);
    // The types file's keywords from a loader (the old tree is replaced): 0 or -1.
    int ReadEventTypes(Loader& loader);

    // Events of the named type; null without the type, or when the values do not match the
    // type's declared parameters in number and kind (logged). time 0 means the GUI time now.
    CLogEvent* AddLogEvent(const char* typeName, int time, std::initializer_list<LogValue> values = {});
    CLogEvent* AddLogEvent(const char* typeName, int time, const std::vector<LogValue>& values);

    void RefreshEventTypeOptions();
    // After a save game was read: types found by name, options refreshed.
    void FinishLoad();
    void TrimEvents();
    int FirstEventToPrint() const;    // -1 when no shown event
    int CountPrintedPrefix() const;

    CLogEventType* GetRootType() const { return rootType.get(); }

    // Record "Logger": maxEventsToPrint, maxEvents, eventTypesFileName, events.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    std::vector<std::unique_ptr<CLogEvent>> events;   // oldest first
    std::unique_ptr<CLogEventType> rootType;
    olk::CAString eventTypesFileName;
    olk::CAString package;
    int maxEventsToPrint = 200;
    int maxEvents = 1000;
    bool needsRedraw = false;

private:
    // One EVENT_TYPE block up to its END_OF_EVENT_TYPE; null when the block fails.
    std::unique_ptr<CLogEventType> ReadEventType(Loader& loader);
    void AttachType(std::unique_ptr<CLogEventType> type);
    void ApplyOption(CLogEventType& type, const char* option);

    ConfigFile* m_optionRoot = nullptr;
};
