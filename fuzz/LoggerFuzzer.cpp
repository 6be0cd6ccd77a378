// The event logger's two readers of outside data: the event-types file (which a patch archive can
// replace) and the logger's records of a save game. The input is read as both; every type read gets
// an event with values of its declared kinds, and every event is rendered, as the log console does.
#include "fuzz/FuzzSupport.h"
#include "game/strat/core/CLogger.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordContainers.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <string>
#include <vector>

// Two loggers run one after the other and share one set of options. The first takes its types from
// the input, gets one event per type by a walk down the type tree, and renders them. The second
// takes the fixed TYPES and then reads the input as its saved record.
FUZZ_HARNESS_START()

namespace {

// The message's ##1 to ##3 match the three PARAM lines, and the seed event below passes its values
// in that same order: float, int, text.
const char TYPES[] = "LOG_EVENT_TYPES\r\nPACKAGE \"LogMessages\"\r\n"
                     "EVENT_TYPE\r\n NAME \"ROOT\"\r\n PARENT \"NULL\"\r\nEND_OF_EVENT_TYPE\r\n"
                     "EVENT_TYPE\r\n NAME \"GAME_SPEED_CHANGE\"\r\n PARENT \"ROOT\"\r\n COLOR 255 0 0\r\n"
                     " OPTION \"options/log/Show\"\r\n MESSAGE \"Speed ##1 ##2 ##3\"\r\n"
                     " PARAM \"FLOAT 255 0 0\"\r\n PARAM \"INT\"\r\n PARAM \"STRING 0 255 0\"\r\n"
                     "END_OF_EVENT_TYPE\r\nEND_OF_LOG_EVENT_TYPES\r\n";

void ReadTypes(CLogger& logger, const char* data, size_t size)
{
    TextLoader loader(data, size);
    logger.ReadEventTypes(loader);
}

// Adds the event for the type itself, then recurses into its children. Any kind other than int or
// float gets the text value, which carries a tag and a backslash to try the renderer's handling of
// markup. For GAME_SPEED_CHANGE the values are 2.5, -7 and the text.
void AddOneOfEach(CLogger& logger, CLogEventType* type)
{
    std::vector<LogValue> values;
    for (const LogParamDecl& decl : type->params)
        values.push_back(decl.kind == LOG_PARAM_INT     ? LogValue::Int(-7)
                         : decl.kind == LOG_PARAM_FLOAT ? LogValue::Float(2.5)
                                                        : LogValue::Text(u"<b>\\x"));
    logger.AddLogEvent(type->name.c_str(), 1, values);
    for (auto& child : type->children)
        AddOneOfEach(logger, child.get());
}

void RenderAll(CLogger& logger)
{
    // Entries can be null and are skipped. Trimming comes last, after each event has been
    // rendered.
    for (auto& event : logger.events)
        if (event)
            event->RenderText();
    logger.FirstEventToPrint();
    logger.CountPrintedPrefix();
    logger.TrimEvents();
}

} // namespace

static void WriteSeeds()
{
    // The - 1 leaves out the array's terminating zero.
    fuzzsupport::WriteFile("types.txt", reinterpret_cast<const uint8_t*>(TYPES), sizeof TYPES - 1);
    CLogger logger;
    ReadTypes(logger, TYPES, sizeof TYPES - 1);
    logger.AddLogEvent("GAME_SPEED_CHANGE", 5, {LogValue::Float(1), LogValue::Int(2), LogValue::Text(u"Ann")});
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "logger.txt";
    SaveRecordFile(&workingDirectory, path, logger, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope returning;
    // Declared before both loggers because they are given its address, so it outlives them.
    ConfigFile options;
    {
        CLogger logger;
        logger.SetOptionRoot(&options);
        ReadTypes(logger, reinterpret_cast<const char*>(data), size);
        logger.RefreshEventTypeOptions();
        // Input that yields no root type leaves nothing to walk.
        if (CLogEventType* root = logger.GetRootType())
            AddOneOfEach(logger, root);
        RenderAll(logger);
    }
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    CLogger saved;
    saved.SetOptionRoot(&options);
    // The types must be in place before the record is read, so that its events can find them.
    ReadTypes(saved, TYPES, sizeof TYPES - 1);
    // The result is ignored on purpose: whatever a failed load left behind is rendered too.
    LoadRecordFile(&workingDirectory, path, saved, lsmState);
    RenderAll(saved);
    return 0;
}
