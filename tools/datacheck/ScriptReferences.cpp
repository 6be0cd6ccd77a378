/*
 * Loads the camera table, the event and ambient script lists, the mission's named events and the
 * cutscene list, then checks that the names those scenes use exist in the tables and their files
 * in the file system. LoadShippedScripts has to run first: it fills a ShippedScripts, which
 * DanglingScriptReferences then walks list by list, handing each script body to CheckScript or
 * CheckCutscene. Those two append to one shared vector, so the lines come out in the order of the
 * lists. No fault ends the walk, and an empty result means no dangling name was found.
 */
#include "tools/datacheck/ScriptReferences.h"

#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSRecords.h"
#include "olk/CVirtualFileSystem.h"

namespace datacheck {

// The header declares this extern; without that declaration a const at namespace scope would be
// private to this file and other files could not link to it.
const char* const CAMERA_TABLE = "Strategic/Configs/StratGame/Camera.txt";

namespace {

// A CAString may hand back a null c_str(), and building a std::string from null is undefined, so
// null is read as empty text.
std::string Text(const olk::CAString& text)
{
    return text.c_str() ? text.c_str() : "";
}

// Compares exactly, case included. An empty name is found only if some row's name is empty too, so
// a blank reference is normally reported.
template <class Rows>
bool HasName(const Rows& rows, const std::string& name)
{
    for (const auto& row : rows)
        if (Text(row.name) == name)
            return true;
    return false;
}

// With no file system every path passes, even an empty one, so the name checks can run without the
// files. With one, an empty path counts as missing and FileExists is not asked.
bool InData(olk::CVirtualFileSystem* fs, const olk::CAString& path)
{
    return !fs || (!Text(path).empty() && fs->FileExists(path.c_str()) == 1);
}

// The names the actions of one script use: "<script> thread T action A: KEYWORD \"text\" names no
// <table>".
void CheckScript(const ShippedTables& t, const CCameraTable& cameras, const std::string& script,
                 const CEventScript& body, std::vector<std::string>& lines)
{
    for (size_t th = 0; th < body.ListOfThreads.size(); ++th) {
        const std::vector<CScriptAction>& actions = body.ListOfThreads[th].ListOfAction;
        for (size_t a = 0; a < actions.size(); ++a) {
            const CScriptAction& action = actions[a];
            // An action without parameters has no name to look up and is passed over, whatever its
            // keyword.
            if (action.Params.empty())
                continue;
            const std::string name = Text(action.Params[0]);
            const char* table = nullptr;
            switch (CScriptAction::TypeOfKeyword(action.Keyword.c_str())) {
            case SCRIPT_ACTOR:
                if (!HasName(t.actor.Records(), name))
                    table = "Actor";
                break;
            case SCRIPT_CAMERA:
                if (cameras.FindByName(name.c_str()) < 0)
                    table = "Camera";
                break;
            case SCRIPT_SAY:
            case SCRIPT_TALK:
                if (!HasName(t.eventWav.Records(), name))
                    table = "EventWav";
                break;
            default:
                break;
            }
            // Thread and action are counted from 1 in the message: th 0 and a 2 read "thread 1
            // action 3".
            if (table)
                lines.push_back(script + " thread " + std::to_string(th + 1) + " action " + std::to_string(a + 1) +
                                ": " + Text(action.Keyword) + " \"" + name + "\" names no " + table);
        }
    }
}

// A mission cutscene: its actors, its lines, and an END where its threads stop.
void CheckCutscene(const ShippedTables& t, const std::string& script, const CCutsceneScript& body,
                   std::vector<std::string>& lines)
{
    int ends = 0, actions = 0;
    for (size_t th = 0; th < body.ListOfThreads.size(); ++th) {
        const std::vector<CCutsceneAction>& list = body.ListOfThreads[th].ListOfAction;
        for (size_t a = 0; a < list.size(); ++a) {
            const CCutsceneAction& action = list[a];
            // Counted before the keyword is judged, so a script of nothing but unknown keywords is
            // not also told as having no action.
            ++actions;
            const int type = CCutsceneAction::TypeOfKeyword(action.Keyword.c_str());
            const std::string where = script + " thread " + std::to_string(th + 1) + " action " + std::to_string(a + 1);
            if (type == CK_UNKNOWN) {
                lines.push_back(where + ": unknown keyword \"" + Text(action.Keyword) + "\"");
                continue;
            }
            ends += type == CK_END ? 1 : 0;
            // Unlike in CheckScript, a missing first parameter becomes an empty name, so an ACTOR
            // or SAY without one is still looked up.
            const std::string name = action.Params.empty() ? std::string() : Text(action.Params[0]);
            if (type == CK_ACTOR && !HasName(t.actor.Records(), name))
                lines.push_back(where + ": ACTOR \"" + name + "\" names no Actor");
            if (type == CK_SAY && !HasName(t.eventWav.Records(), name))
                lines.push_back(where + ": SAY \"" + name + "\" names no EventWav");
        }
    }
    // The END count is over the whole script: with three threads and one END, ends is 1 and no
    // line is added. An empty script gets only the first of these two lines.
    if (actions == 0)
        lines.push_back(script + ": no action");
    else if (ends == 0)
        lines.push_back(script + ": no thread ends with END");
}

} // namespace

std::vector<std::string> LoadShippedScripts(olk::CVirtualFileSystem* fs, ShippedScripts& scripts)
{
    std::vector<std::string> failed;
    // Takes a load's result code: 0 adds nothing, and any other code adds a line without stopping
    // the loads that follow.
    auto note = [&failed](const char* path, int result) {
        if (result != 0)
            failed.push_back(std::string(path) + ": record error " + std::to_string(result));
    };
    note(CAMERA_TABLE, LoadRecordFile(fs, olk::CAString(CAMERA_TABLE), scripts.cameras, lsmTemplate));
    scripts.events = std::make_unique<CEventScriptManager>(nullptr);
    note(CEventScriptManager::CONFIG_FILE,
         scripts.events->LoadRecordFile(fs, CEventScriptManager::CONFIG_FILE, lsmTemplate));
    scripts.ambient = std::make_unique<CAmbientScriptManager>(nullptr);
    note(CAmbientScriptManager::CONFIG_FILE,
         scripts.ambient->LoadRecordFile(fs, CAmbientScriptManager::CONFIG_FILE, lsmTemplate));
    note(TactEvent::FILE_NAME, scripts.tactEvents.LoadFile(fs, olk::CAString(TactEvent::FILE_NAME)));
    scripts.cutscenes = std::make_unique<CCutscenePerformer>(nullptr);
    note(CCutscenePerformer::LIST_FILE, scripts.cutscenes->ReadList(fs, CCutscenePerformer::LIST_FILE));
    return failed;
}

std::vector<std::string> DanglingScriptReferences(const ShippedTables& t, ShippedScripts& scripts,
                                                  olk::CVirtualFileSystem* fs)
{
    std::vector<std::string> lines;
    for (const SubCamera& camera : scripts.cameras.records)
        if (!InData(fs, camera.path))
            lines.push_back("Camera \"" + Text(camera.name) + "\": path \"" + Text(camera.path) + "\" is not in the data");
    if (scripts.events)
        for (SubEventScript& entry : scripts.events->GetEntries()) {
            const std::string script = Text(entry.script);
            if (!HasName(t.event.Records(), Text(entry._event_name)))
                lines.push_back("EventScript " + std::to_string(entry.id) + ": _event_name \"" +
                                Text(entry._event_name) + "\" names no Event");
            if (!InData(fs, entry.script))
                lines.push_back("EventScript " + std::to_string(entry.id) + ": script \"" + script +
                                "\" is not in the data");
            // The body is checked even when the file was told as missing; with no threads in it
            // this adds nothing.
            CheckScript(t, scripts.cameras, script, entry.eventScript, lines);
        }
    if (scripts.ambient)
        for (SubAmbientScript& entry : scripts.ambient->GetEntries()) {
            const std::string script = Text(entry.script);
            if (!InData(fs, entry.script))
                lines.push_back("AmbientScript " + std::to_string(entry.id) + ": script \"" + script +
                                "\" is not in the data");
            CheckScript(t, scripts.cameras, script, entry.ambientScript, lines);
        }
    if (scripts.cutscenes)
        for (const SubTactEventScript& entry : scripts.cutscenes->entries) {
            const std::string script = Text(entry.script);
            if (scripts.tactEvents.FindByName(entry._event_name.c_str()) < 0)
                lines.push_back("TactEventScript " + std::to_string(entry.id) + ": _event_name \"" +
                                Text(entry._event_name) + "\" names no TactEvent");
            if (!InData(fs, entry.script))
                lines.push_back("TactEventScript " + std::to_string(entry.id) + ": script \"" + script +
                                "\" is not in the data");
            CheckCutscene(t, script, entry.runtime, lines);
        }
    return lines;
}

} // namespace datacheck
