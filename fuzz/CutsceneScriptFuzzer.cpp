// The readers of the mission's cutscenes, which a patch archive can supply: a cutscene script file
// and the list of the mission's cutscenes with the script files it names. Each read happens inside
// the returning report scope, as in the program; what was read is then played for a few hundred
// frames with fades reported, lines skipped and the queue run by name and id.
#include "fuzz/FuzzSupport.h"
#include "game/tact/story/CCutscenePerformer.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <string>

FUZZ_HARNESS_START()

namespace {

// Two threads of four actions each, and every ARRAY count matches the entries below it. The second
// thread's SYNC names "go", the signal that the first thread's RAISE gives, so the pair exercises
// one thread depending on another. The second PLACE parameter, 99999999999, does not fit in 32
// bits and puts an oversized number in front of the parameter handling.
const char SCRIPT[] = "Script RECORD\r\n  Name STR \"Seed\"\r\n  ListOfThreads ARRAY 2\r\n"
                      "    Thread RECORD\r\n      ListOfAction ARRAY 4\r\n"
                      "        Action RECORD\r\n          Keyword STR \"ACTOR\"\r\n          Params ARRAY 1\r\n"
                      "            STR \"Mark\"\r\n          END_OF_Params\r\n        END_OF_Action\r\n"
                      "        Action RECORD\r\n          Keyword STR \"PLACE\"\r\n          Params ARRAY 2\r\n"
                      "            STR \"3\"\r\n            STR \"99999999999\"\r\n          END_OF_Params\r\n"
                      "        END_OF_Action\r\n"
                      "        Action RECORD\r\n          Keyword STR \"RAISE\"\r\n          Params ARRAY 1\r\n"
                      "            STR \"go\"\r\n          END_OF_Params\r\n        END_OF_Action\r\n"
                      "        Action RECORD\r\n          Keyword STR \"SAY\"\r\n          Params ARRAY 1\r\n"
                      "            STR \"Greeting\"\r\n          END_OF_Params\r\n        END_OF_Action\r\n"
                      "      END_OF_ListOfAction\r\n    END_OF_Thread\r\n"
                      "    Thread RECORD\r\n      ListOfAction ARRAY 4\r\n"
                      "        Action RECORD\r\n          Keyword STR \"SYNC\"\r\n          Params ARRAY 2\r\n"
                      "            STR \"stop\"\r\n            STR \"go\"\r\n          END_OF_Params\r\n"
                      "        END_OF_Action\r\n"
                      "        Action RECORD\r\n          Keyword STR \"OUT_FADE\"\r\n          Params ARRAY 0\r\n"
                      "          END_OF_Params\r\n        END_OF_Action\r\n"
                      "        Action RECORD\r\n          Keyword STR \"DANCE\"\r\n          Params ARRAY 0\r\n"
                      "          END_OF_Params\r\n        END_OF_Action\r\n"
                      "        Action RECORD\r\n          Keyword STR \"END\"\r\n          Params ARRAY 0\r\n"
                      "          END_OF_Params\r\n        END_OF_Action\r\n"
                      "      END_OF_ListOfAction\r\n    END_OF_Thread\r\n"
                      "  END_OF_ListOfThreads\r\nEND_OF_Script\r\n";

// The first entry names script.txt, which each run puts in the global archive; this harness
// supplies no none.txt, so the second entry covers a script that cannot be found. Play() asks for
// both, by the event name "Landing" and by id 2.
const char LIST[] = "TactEventScript RECORD\r\n  ListOfTactEventScript ARRAY 2\r\n"
                    "    SubTactEventScript RECORD\r\n      id INT 1\r\n      _event_name STR \"Landing\"\r\n"
                    "      script STR \"script.txt\"\r\n    END_OF_SubTactEventScript\r\n"
                    "    SubTactEventScript RECORD\r\n      id INT 2\r\n      _event_name STR \"Missing\"\r\n"
                    "      script STR \"none.txt\"\r\n    END_OF_SubTactEventScript\r\n"
                    "  END_OF_ListOfTactEventScript\r\nEND_OF_TactEventScript\r\n";

// Requests a start in four ways before the first frame, so that several requests can meet in the
// queue. Which of them match depends on what was read, and a request that finds nothing is part of
// the test.
void Play(CCutscenePerformer& performer)
{
    performer.Run(0);
    performer.RunById(2);
    performer.RunByEventName("Landing");
    performer.RunByScriptName("Seed");
    // Ends early once the queue is empty; the limit of 300 keeps a script that waits forever from
    // hanging the run.
    for (int frame = 0; frame < 300 && !performer.GetRunQueue().empty(); ++frame) {
        // The time passed grows by 40 a frame, from 0 up to 11960 at frame 299.
        performer.Update(uint32_t(frame * 40));
        // The periods 7 and 11 share no factor, so the two calls mostly fall on different frames:
        // both come at frame 0, then together again only at 77, 154 and 231.
        if (frame % 7 == 0)
            performer.NotifyFadeDone();
        if (frame % 11 == 0)
            performer.InterruptSpeech();
    }
    // Also reached with scripts still queued after 300 frames, so ending them midway is covered
    // too.
    performer.FinishAll();
}

} // namespace

static void WriteSeeds()
{
    fuzzsupport::WriteFile("script.txt", std::string(SCRIPT));
    fuzzsupport::WriteFile("list.txt", std::string(LIST));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    fuzzsupport::WriteFile("input.txt", data, size);
    // The list's entries read their scripts from the global archive.
    fuzzsupport::PutArchiveFile("script.txt", std::string(SCRIPT));
    // The input lies in the archive as well, so a mutated list that names input.txt gets its own
    // bytes back as a script.
    fuzzsupport::PutArchiveFile("input.txt", data, size);

    {
        CCutscenePerformer performer;
        SubTactEventScript entry;
        // The result is not checked: the entry is added and played even if the read stopped
        // partway.
        CCutscenePerformer::ReadScriptFile(&workingDirectory, olk::CAString("input.txt"), entry.runtime);
        performer.AddEntry(std::move(entry));
        Play(performer);
    }
    {
        // A fresh performer, so the list is read without the entry added above.
        CCutscenePerformer performer;
        performer.ReadList(&workingDirectory, "input.txt");
        Play(performer);
    }
    return 0;
}
