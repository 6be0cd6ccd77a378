// The readers of the mission's tactical events, which a patch archive or a save game can supply: the
// event list (definitions, and the saved passed flags read strictly onto them by position), the
// event-script list with the cutscene script files it names, and a cutscene script file on its own.
// Every read happens inside the returning report scope, as in the program.
#include "fuzz/FuzzSupport.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "game/tact/story/CTactEvents.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <string>

FUZZ_HARNESS_START()

namespace {

const char EVENTS[] = "TactEvent RECORD\r\n  ListOfTactEvent ARRAY 2\r\n"
                      "    SubTactEvent RECORD\r\n      id INT 1\r\n      _event_name STR \"Landing\"\r\n"
                      "    END_OF_SubTactEvent\r\n"
                      "    SubTactEvent RECORD\r\n      id INT 2\r\n      _event_name STR \"Combat\"\r\n"
                      "    END_OF_SubTactEvent\r\n"
                      "  END_OF_ListOfTactEvent\r\nEND_OF_TactEvent\r\n";

const char FLAGS[] = "TactEvent RECORD\r\n  tactEventList ARRAY 3\r\n"
                     "    SubTactEvent RECORD\r\n      isPassed BOOL TRUE\r\n    END_OF_SubTactEvent\r\n"
                     "    SubTactEvent RECORD\r\n      isPassed BOOL FALSE\r\n    END_OF_SubTactEvent\r\n"
                     "    SubTactEvent RECORD\r\n      isPassed BOOL TRUE\r\n    END_OF_SubTactEvent\r\n"
                     "  END_OF_tactEventList\r\nEND_OF_TactEvent\r\n";

const char SCRIPTS[] = "TactEventScript RECORD\r\n  ListOfTactEventScript ARRAY 1\r\n"
                       "    SubTactEventScript RECORD\r\n      id INT 1\r\n      _event_name STR \"Landing\"\r\n"
                       "      script STR \"script.txt\"\r\n    END_OF_SubTactEventScript\r\n"
                       "  END_OF_ListOfTactEventScript\r\nEND_OF_TactEventScript\r\n";

const char SCRIPT[] = "Script RECORD\r\n  Name STR \"Seed\"\r\n  ListOfThreads ARRAY 1\r\n"
                      "    Thread RECORD\r\n      ListOfAction ARRAY 2\r\n"
                      "        Action RECORD\r\n          Keyword STR \"ACTOR\"\r\n          Params ARRAY 1\r\n"
                      "            STR \"Mark\"\r\n          END_OF_Params\r\n        END_OF_Action\r\n"
                      "        Action RECORD\r\n          Keyword STR \"END\"\r\n          Params ARRAY 0\r\n"
                      "          END_OF_Params\r\n        END_OF_Action\r\n"
                      "      END_OF_ListOfAction\r\n    END_OF_Thread\r\n"
                      "  END_OF_ListOfThreads\r\nEND_OF_Script\r\n";

} // namespace

static void WriteSeeds()
{
    fuzzsupport::WriteFile("events.txt", std::string(EVENTS));
    fuzzsupport::WriteFile("flags.txt", std::string(FLAGS));
    fuzzsupport::WriteFile("scripts.txt", std::string(SCRIPTS));
    fuzzsupport::WriteFile("script.txt", std::string(SCRIPT));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    fuzzsupport::WriteFile("events.txt", std::string(EVENTS));
    fuzzsupport::WriteFile("input.txt", data, size);

    {
        TactEvent events;
        events.LoadFile(&workingDirectory, olk::CAString("input.txt"));
        events.Pass("Landing");
        TactEvent known;
        known.LoadFile(&workingDirectory, olk::CAString("events.txt"));
        const size_t count = known.events.size();
        LoadRecordFile(&workingDirectory, olk::CAString("input.txt"), known, lsmState);
        if (known.events.size() != count)
            __builtin_trap();   // saved flags never add events
    }
    {
        // The list names "input.txt" itself as a script when it is a list; a script file is read too.
        CCutscenePerformer scripts;
        scripts.ReadList(&workingDirectory, "input.txt");
        CCutsceneScript script;
        CCutscenePerformer::ReadScriptFile(&workingDirectory, olk::CAString("input.txt"), script);
    }
    return 0;
}
