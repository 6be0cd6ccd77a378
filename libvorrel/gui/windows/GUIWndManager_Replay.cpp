// The input recorder and player of the window manager: the start options, the tick of every frame,
// the record file written when the manager goes, the replay fed back one tick a frame and the frames
// of a replay captured into a folder.
#include "libvorrel/gui/windows/GUIWndManager.h"

#include "libvorrel/core/AppServices.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/cursors/GUIReplay.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "olk/LogFacility.h"
#include "platform/PlatFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Bounds of pointer positions in a replay file when no desktop is attached yet.
constexpr int NO_DESKTOP_LIMIT = 65536;

// Larger replay files are refused before anything is read into memory.
constexpr int64_t MAX_REPLAY_BYTES = int64_t(1) << 30;

} // namespace

void GUIWndManager::ApplyRecordOptions(const char* record, const char* replay, const char* grab)
{
    // The options come from the command line: a conflict is reported and start-up goes on.
    olk::CAssertReturnScope scope;
    if (record) {
        m_recordFileName = record;
        m_recordRequested = true;
    }
    if (replay) {
        if (m_recordRequested)
            OLK_REPORT("You may either record or replay, not both at the same time!\nCheck command line!");
        // The replay wins; recording it as well would overwrite the file being played.
        m_recordRequested = false;
        m_recordFileName = replay;
        LoadReplay(replay);
        m_tickIndex = 0;
        m_steppedTick = -1;
        m_replaying = true;
        for (GUIRecordedTick& tick : m_record->ticks)
            for (GUIRecordedEvent& event : tick.events)
                event.played = 0;
    } else {
        m_randomSeed = GetRandomSeed();
    }
    m_masterRandom = std::make_unique<uint32_t>(static_cast<uint32_t>(m_randomSeed));
    if (grab) {
        if (!m_replaying)
            OLK_REPORT("You have to include replay option first and specify record file!\nCheck command line!");
        m_grabFolder = grab;
        m_grabbing = true;
    }
}

int GUIWndManager::LoadReplay(const char* fileName)
{
    olk::CAssertReturnScope scope;
    const int fd = fileName ? plat::file::OpenFile(plat::file::ResolvePath(fileName).c_str(), true, false, false,
                                                   false, false)
                            : -1;
    if (fd < 0) {
        OLK_REPORT("Unable to open file: %s\n", fileName ? fileName : "(null)");
        return -1;
    }
    plat::file::FileStatus status;
    std::vector<char> bytes;
    const bool sized = plat::file::StatDescriptor(fd, status) && status.isRegular && status.size >= 0 &&
                       status.size <= MAX_REPLAY_BYTES;
    if (sized) {
        bytes.resize(static_cast<size_t>(status.size));
        if (plat::file::ReadAll(fd, bytes.data(), status.size) != status.size)
            bytes.clear();
    }
    plat::file::CloseFile(fd);
    if (!sized) {
        OLK_REPORT("Unable to open file: %s\n", fileName);
        return -1;
    }
    const int width = m_desktop ? m_desktop->GetClientWidth() : NO_DESKTOP_LIMIT;
    const int height = m_desktop ? m_desktop->GetClientHeight() : NO_DESKTOP_LIMIT;
    TextLoader loader(bytes.data(), bytes.size());
    GUIInputRecord record;
    const int result = record.Load(loader, width, height);
    // A wrong head keeps nothing; a fault further on keeps the ticks before it.
    if (record.headRead) {
        m_randomSeed = record.randomSeed;
        m_inputState = record.startState;
        *m_record = std::move(record);
    }
    return result;
}

void GUIWndManager::RecordTick(int elapsed)
{
    if (!m_recording && !m_recordRequested)
        return;
    if (m_recordRequested) {
        m_recording = true;
        m_recordRequested = false;
        m_record->startState = m_inputState;
        m_record->randomSeed = m_randomSeed;
    } else {
        m_record->ticks.push_back(*m_currentTick);
    }
    GUIRecordedTick& tick = *m_currentTick;
    tick.elapsed = elapsed;
    tick.x = m_inputState.x;
    tick.y = m_inputState.y;
    tick.index = static_cast<int32_t>(m_record->ticks.size());
    tick.events.clear();
    tick.sounds.clear();
}

void GUIWndManager::RecordSoundEvent(const char* fileName)
{
    if (m_recording && fileName)
        m_currentTick->sounds.emplace_back(fileName);
}

int GUIWndManager::WriteRecord()
{
    olk::CAssertReturnScope scope;
    if (!m_recording || m_recordFileName.empty())
        return -1;
    // The frame under way when the run ends is kept too, so that its input is not lost.
    GUIInputRecord record = *m_record;
    record.ticks.push_back(*m_currentTick);
    const std::string text = record.Write();
    // The text goes to a file beside the target first and takes its name only when whole, so that a
    // failed write leaves an earlier recording as it was.
    const std::string target = plat::file::ResolvePath(m_recordFileName.c_str());
    const std::string temporary = target + ".tmp";
    const int fd = plat::file::OpenFile(temporary.c_str(), false, true, true, true, false);
    if (fd < 0) {
        OLK_REPORT("Unable to open file: %s\n", temporary.c_str());
        return -1;
    }
    const bool written = plat::file::WriteAll(fd, text.data(), static_cast<int64_t>(text.size())) ==
                             static_cast<int64_t>(text.size()) &&
                         plat::file::CommitFile(fd) == 0;
    const bool closed = plat::file::CloseFile(fd) == 0;
    if (!written || !closed || plat::file::RenamePath(temporary.c_str(), target.c_str()) != 0) {
        plat::file::RemoveFile(temporary.c_str());
        OLK_REPORT("record %s: cannot be written", m_recordFileName.c_str());
        return -1;
    }
    return 0;
}

bool GUIWndManager::IsReplayStepPending() const
{
    return false;
}

bool GUIWndManager::PlayNextReplayEvent()
{
    if (!m_replaying || m_tickIndex < 0 || m_tickIndex >= static_cast<int>(m_record->ticks.size()))
        return false;
    // Only the tick whose time step a frame has taken gives its events: after a dialog's loop inside
    // the frame the enclosing frame finds the next tick not yet stepped.
    if (m_steppedTick >= 0 && m_steppedTick != m_tickIndex)
        return false;
    const int tickIndex = m_tickIndex;
    std::vector<GUIRecordedEvent>& events = m_record->ticks[static_cast<size_t>(tickIndex)].events;
    auto next = std::find_if(events.begin(), events.end(), [](const GUIRecordedEvent& event) { return !event.played; });
    if (next == events.end())
        return false;
    next->played = 1;
    const GUIRecordedEvent event = *next;   // the handlers may load another record
    HandleEvent(event.type, event.p1, event.p2, event.p3, true, true);
    if (m_tickIndex == tickIndex && m_replaying && event.type == EV_FOCUS && event.state)
        m_inputState = *event.state;
    return true;
}

void GUIWndManager::PlayNextReplayStep()
{
    if (!m_replaying || m_tickIndex < 0 || m_tickIndex >= static_cast<int>(m_record->ticks.size()))
        return;
    if (m_steppedTick >= 0 && m_steppedTick != m_tickIndex)
        return;
    const int tickIndex = m_tickIndex;
    const GUIRecordedTick& tick = m_record->ticks[static_cast<size_t>(tickIndex)];
    // The pointer starts the tick where the recording had it, unless its events have begun to move it.
    if (std::none_of(tick.events.begin(), tick.events.end(), [](const GUIRecordedEvent& event) { return event.played; })) {
        m_inputState.x = tick.x;
        m_inputState.y = tick.y;
    }
    while (PlayNextReplayEvent())
        if (m_tickIndex != tickIndex || !m_replaying)
            return;
    if (m_tickIndex == tickIndex)
        ++m_tickIndex;
}

void GUIWndManager::EndReplay()
{
    m_replaying = false;
    m_grabbing = false;
    OnReplayFinished();
    RunDialog(2, 0, 384, 256, u"", u"Replaying finished", nullptr, 0);
    RefreshInputState();
}

void GUIWndManager::CaptureFrame()
{
    if (!m_desktop)
        return;
    char number[16];
    std::snprintf(number, sizeof number, "%06d", m_tickIndex);
    const char* format = AppServices::ReadString("videoformat");
    const bool tga = format && std::strcmp(format, "tga") == 0;
    const std::string path = m_grabFolder + "/" + number + (tga ? ".tga" : ".jpg");
    m_desktop->SaveScreenshot(path.c_str());
}
