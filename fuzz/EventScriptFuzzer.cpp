// The readers of the event and ambient scripts, which a patch archive or a save game can supply: a
// script file (which then runs for a few hundred frames on the application's stage), the event
// script list with the script files it names, the saved run queue (game-state content, strictly)
// and the ambient script list. Every read happens inside the returning report scope, as in the
// program.
#include "fuzz/FuzzSupport.h"
#include "game/strat/scripts/CAmbientScriptManager.h"
#include "game/strat/scripts/CEventScript.h"
#include "game/strat/scripts/CEventScriptManager.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <string>

FUZZ_HARNESS_START()

namespace {

// Two threads, of three and two actions. The second opens with a SYNC on "go", which the first
// raises, and SAY carries a negative fraction and a plain letter among its parameters, so number
// handling meets both.
const char SCRIPT[] = "Script RECORD\r\n  Name STR \"Seed\"\r\n  ListOfThreads ARRAY 2\r\n"
                      "    Thread RECORD\r\n      ListOfAction ARRAY 3\r\n"
                      "        Action RECORD\r\n          Keyword STR \"RAISE\"\r\n          Params ARRAY 1\r\n"
                      "            STR \"go\"\r\n          END_OF_Params\r\n        END_OF_Action\r\n"
                      "        Action RECORD\r\n          Keyword STR \"SAY\"\r\n          Params ARRAY 4\r\n"
                      "            STR \"Greeting\"\r\n            STR \"2\"\r\n            STR \"-1.5\"\r\n"
                      "            STR \"x\"\r\n          END_OF_Params\r\n        END_OF_Action\r\n"
                      "        Action RECORD\r\n          Keyword STR \"SLEEP\"\r\n          Params ARRAY 1\r\n"
                      "            STR \"1\"\r\n          END_OF_Params\r\n        END_OF_Action\r\n"
                      "      END_OF_ListOfAction\r\n    END_OF_Thread\r\n"
                      "    Thread RECORD\r\n      ListOfAction ARRAY 2\r\n"
                      "        Action RECORD\r\n          Keyword STR \"SYNC\"\r\n          Params ARRAY 1\r\n"
                      "            STR \"go\"\r\n          END_OF_Params\r\n        END_OF_Action\r\n"
                      "        Action RECORD\r\n          Keyword STR \"END\"\r\n          Params ARRAY 0\r\n"
                      "          END_OF_Params\r\n        END_OF_Action\r\n"
                      "      END_OF_ListOfAction\r\n    END_OF_Thread\r\n"
                      "  END_OF_ListOfThreads\r\nEND_OF_Script\r\n";

// The entry's script.txt is the name under which each run writes the valid script above.
const char LIST[] = "EventScript RECORD\r\n  ListOfEventScript ARRAY 1\r\n"
                    "    SubEventScript RECORD\r\n      id INT 1\r\n      _event_name STR \"Landfall\"\r\n"
                    "      script STR \"script.txt\"\r\n    END_OF_SubEventScript\r\n"
                    "  END_OF_ListOfEventScript\r\nEND_OF_EventScript\r\n";

// Shares the outer record name EventScript with the list above but holds a runQueue array instead
// of ListOfEventScript. Its entry refers to "Landfall", the event name used in that list.
const char QUEUE[] = "EventScript RECORD\r\n  runQueue ARRAY 1\r\n"
                     "    LoadSaveEventScript RECORD\r\n      stringId STR \"Landfall\"\r\n"
                     "      eventStringId STR \"Landfall\"\r\n      missionId INT 3\r\n"
                     "    END_OF_LoadSaveEventScript\r\n  END_OF_runQueue\r\nEND_OF_EventScript\r\n";

const char AMBIENT[] = "AmbientScript RECORD\r\n  ListOfAmbientScript ARRAY 1\r\n"
                       "    SubAmbientScript RECORD\r\n      id INT 1\r\n      script STR \"script.txt\"\r\n"
                       "    END_OF_SubAmbientScript\r\n  END_OF_ListOfAmbientScript\r\nEND_OF_AmbientScript\r\n";

} // namespace

// Every input goes through all the readers, so each seed is well formed for one of them and the
// wrong kind of content for others.
static void WriteSeeds()
{
    fuzzsupport::WriteFile("script.txt", std::string(SCRIPT));
    fuzzsupport::WriteFile("list.txt", std::string(LIST));
    fuzzsupport::WriteFile("queue.txt", std::string(QUEUE));
    fuzzsupport::WriteFile("ambient.txt", std::string(AMBIENT));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    // Rewritten on each run, so that lists naming script.txt have a valid script beside the input.
    fuzzsupport::WriteFile("script.txt", std::string(SCRIPT));
    fuzzsupport::WriteFile("input.txt", data, size);

    // Declared before the script that points to it, so it is destroyed after the script.
    CScriptStage stage(nullptr);
    CEventScript script;
    script.SetStage(&stage);
    // The result is not checked; the script is started with whatever was read.
    ReadScriptFile(&workingDirectory, olk::CAString("input.txt"), script);
    script.Start();
    // Stops when the script ends by itself; the limit of 300 bounds one that waits or loops
    // without end.
    for (int frame = 0; frame < 300 && script.running; ++frame) {
        script.Step();
        // Reports the fade and the camera as done after the step on frames 0, 7, 14 and so on, so
        // a script waiting for either is held a few frames and then released.
        if (frame % 7 == 0) {
            script.fadeDone = true;
            script.cameraArrived = true;
        }
        // Scripts still running after frame 100 are played on with a skip requested, so longer
        // ones meet both normal and skipped playback.
        if (frame == 100)
            script.skip = true;
    }
    // Called whether the script finished or ran into the frame limit, so stopping is tried in both
    // states.
    script.Stop(true);

    {
        CEventScriptManager events(nullptr);
        events.LoadRecordFile(&workingDirectory, "input.txt", lsmTemplate);
        // "Seed" is the Name inside the script text, not the event name "Landfall" from the list.
        events.StartScriptByName("Seed");
        for (int frame = 0; frame < 50; ++frame) {
            events.Step();
            events.Update();
        }
    }
    {
        CEventScriptManager events(nullptr);
        // The same bytes are read first as template and state together, then as state alone into
        // the same manager, so the second read meets whatever the first left behind.
        events.LoadRecordFile(&workingDirectory, "input.txt", lsmTemplate | lsmState);
        events.LoadRecordFile(&workingDirectory, "input.txt", lsmState);
        events.Update();
        events.Step();
        // Comes after a frame has run, so saving is prepared from a queue that has already been
        // worked on.
        events.BeforeSave(lsmState);
    }
    {
        CAmbientScriptManager ambient(nullptr);
        ambient.LoadRecordFile(&workingDirectory, "input.txt", lsmTemplate);
        // Called even when the read gave no scripts, so a random choice from an empty list is
        // covered.
        ambient.StartRandom();
        for (int frame = 0; frame < 50; ++frame)
            ambient.Update();
    }
    return 0;
}
