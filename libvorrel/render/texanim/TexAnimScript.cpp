/*
 * Plays a list of child animations one after another, and reads and writes that list as a keyword
 * script. Init opens the script, Read fills m_frames with counted references from the manager, and
 * Start shows the first frame. From then on Advance moves the script's clock and StepFrame goes on
 * once the current frame has stopped by itself; the script only watches the frame's IsPlaying and
 * never advances it. m_textureIndex repeats the texture of the frame on show. Without a clock
 * StepFrame does nothing and SetTime picks the frame.
 */
#include "libvorrel/render/texanim/TexAnimScript.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/render/images/TextureManager.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <cmath>
#include <memory>

namespace {

enum ScriptKeyword
{
    SK_TEX_ANIMATION = 1, SK_LOOP, SK_TEX_ANIMATION_CYCLIC, SK_BIND_TO_REAL_TIME, SK_BIND_TO_GAME_TIME,
    SK_TEX_ANIMATION_DATA, SK_FRAME, SK_T_FRAME, SK_END_OF_TEX_ANIMATION_DATA, SK_END_OF_TEX_ANIMATION, SK_TEXTURE,
};

KeywordTable& ScriptKeywords()
{
    static KeywordTable table{
        {SK_TEX_ANIMATION, "TEX_ANIMATION"}, {SK_LOOP, "LOOP"}, {SK_TEX_ANIMATION_CYCLIC, "TEX_ANIMATION_CYCLIC"},
        {SK_BIND_TO_REAL_TIME, "BIND_TO_REAL_TIME"}, {SK_BIND_TO_GAME_TIME, "BIND_TO_GAME_TIME"},
        {SK_TEX_ANIMATION_DATA, "TEX_ANIMATION_DATA"}, {SK_FRAME, "FRAME"}, {SK_T_FRAME, "T_FRAME"},
        {SK_END_OF_TEX_ANIMATION_DATA, "END_OF_TEX_ANIMATION_DATA"}, {SK_END_OF_TEX_ANIMATION, "END_OF_TEX_ANIMATION"},
        {SK_TEXTURE, "TEXTURE"},
    };
    return table;
}

// Frames may be scripts themselves; a script that names itself, directly or through others, stops
// here instead of reading on until the stack runs out.
constexpr int MAX_NESTING = 8;
// Number of Read calls now running, one count for all scripts. Depths 0 to 7 may read, so eight
// scripts can be open inside each other and the ninth fails.
int s_nesting = 0;

// Lowers the depth again on each of Read's many early returns.
struct NestingGuard
{
    NestingGuard() { ++s_nesting; }
    ~NestingGuard() { --s_nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

} // namespace

TexAnimScript::TexAnimScript(TexAnimManager* manager)
    : TexAnimBasic(manager, KIND_SCRIPT)
{
}

TexAnimScript::~TexAnimScript()
{
    // ReleaseTexAnim clears the pointer it is given, hence the loop by reference. It drops only
    // this script's count, so a frame used elsewhere lives on.
    for (TexAnimBasic*& frame : m_frames)
        if (m_manager)
            m_manager->ReleaseTexAnim(frame);
    m_frames.clear();
    // The texture was borrowed from a frame, so the index goes with the frames.
    m_textureIndex = -1;
}

TexAnimBasic* TexAnimScript::GetFrame(int index) const
{
    return index >= 0 && index < static_cast<int>(m_frames.size()) ? m_frames[index] : nullptr;
}

const TextureDesc& TexAnimScript::GetStageDesc() const
{
    if (const TexAnimBasic* frame = GetFrame(m_currentFrame))
        return frame->GetDesc();
    return m_desc;
}

bool TexAnimScript::Equals(const TextureDesc&) const
{
    return false;
}

int TexAnimScript::Init(const TextureDesc& desc)
{
    m_desc.Assign(desc);
    int result = -1;
    std::unique_ptr<Loader> loader(OpenLoader(olk::g_vfs, desc.fileName.c_str()));
    if (loader)
        result = Read(loader.get());
    // Kept whether or not Read succeeded. Start then shows the frames that were read, and the
    // caller learns of a failure only from the result.
    m_fileName = desc.fileName;
    Start();
    return result;
}

int TexAnimScript::Save(bool binary)
{
    std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(olk::g_vfs, m_fileName.c_str(), binary, false));
    if (!out || !out->IsOpen())
        return -1;
    out->SetKeywordTable(ScriptKeywords());
    out->WriteHeader("");
    Write(out.get());
    return 0;
}

int TexAnimScript::Read(Loader* loader)
{
    if (!loader || !m_manager || s_nesting >= MAX_NESTING)
        return -1;
    NestingGuard nesting;
    TextureManager* textures = m_manager->GetTextureManager();
    loader->SetKeywordTable(ScriptKeywords());
    if (loader->ReadKeyword() != SK_TEX_ANIMATION)
        return -1;
    loader->ReadToken();   // the animation's name is not kept
    // A script that names no clock stays unbound and is driven by SetTime.
    SetClocks(false, false);
    for (;;) {
        switch (loader->ReadKeyword()) {
        case SK_LOOP:
            m_loop = loader->ReadInt() == 1;
            break;
        case SK_TEX_ANIMATION_CYCLIC:
            m_loop = true;
            break;
        case SK_BIND_TO_REAL_TIME:
            SetClocks(true, false);
            break;
        case SK_BIND_TO_GAME_TIME:
            SetClocks(false, true);
            break;
        case SK_TEX_ANIMATION_DATA:
            for (;;) {
                const int keyword = loader->ReadKeyword();
                if (keyword == SK_END_OF_TEX_ANIMATION_DATA)
                    break;
                if (keyword != SK_FRAME && keyword != SK_T_FRAME)
                    return -1;
                const float length = keyword == SK_T_FRAME ? loader->ReadFloat() : 0.0f;
                loader->ReadKeyword();   // TEXTURE
                TextureDesc desc(textures);
                const int read = desc.Read(loader, textures ? textures->GetMaxAnisotropy() : 1);
                // The description was read through the same loader, so the script's own keywords
                // are set again before the next one is read, and before any early return.
                loader->SetKeywordTable(ScriptKeywords());
                if (read != 0)
                    return -1;
                TexAnimBasic* frame = m_manager->GetTexAnim(desc, true);
                if (!frame)
                    return -1;
                // Listed before anything else happens to it, so that the destructor gives the
                // reference back if a later frame fails.
                m_frames.push_back(frame);
                frame->Stop();
                // The frame takes the clocks named so far. A BIND_TO line must therefore stand
                // before TEX_ANIMATION_DATA to reach the frames.
                frame->SetClocks(IsBoundToRealTime(), IsBoundToGameTime());
                // FRAME, or T_FRAME with 0, leaves the frame its own length.
                if (length != 0.0f)
                    frame->SetLength(length);
            }
            break;
        case SK_END_OF_TEX_ANIMATION: {
            const int count = static_cast<int>(m_frames.size());
            // With a clock the script is as long as its frames together: 100 and 50 give 150.
            // Without one the script's length is shared out evenly instead, replacing any T_FRAME
            // values: the default 40 over four frames gives 10 each.
            if (!IsBoundToNoClock()) {
                m_length = 0.0f;
                for (TexAnimBasic* frame : m_frames)
                    m_length += frame->GetLength();
            } else if (count > 0) {
                for (TexAnimBasic* frame : m_frames)
                    frame->SetLength(m_length / static_cast<float>(count));
            }
            m_currentFrame = 0;
            if (count == 0) {
                m_textureIndex = -1;
                return 0;
            }
            ShowFrame(0);
            // Moves on at once if the first frame is not playing after its start.
            StepFrame();
            return 0;
        }
        default:
            return -1;   // an unknown keyword or the end of the input
        }
    }
}

void TexAnimScript::Write(MDSOutStream* out) const
{
    if (!out)
        return;
    const int maxAnisotropy = m_manager && m_manager->GetTextureManager()
                                  ? m_manager->GetTextureManager()->GetMaxAnisotropy() : 1;
    out->SetKeywordTable(ScriptKeywords());
    out->WriteKeywordString(SK_TEX_ANIMATION, "noname");
    out->IncIndent();
    out->WriteKeywordInt(SK_LOOP, m_loop ? 1 : 0);
    if (IsBoundToRealTime())
        out->WriteKeywordLine(SK_BIND_TO_REAL_TIME);
    if (IsBoundToGameTime())
        out->WriteKeywordLine(SK_BIND_TO_GAME_TIME);
    out->WriteKeywordLine(SK_TEX_ANIMATION_DATA);
    out->IncIndent();
    for (const TexAnimBasic* frame : m_frames) {
        // The length now in force is written for every frame, so one read as FRAME comes back as
        // T_FRAME.
        out->WriteKeywordFloat(SK_T_FRAME, frame->GetLength());
        out->IncIndent();
        out->WriteKeywordLine(SK_TEXTURE);
        frame->GetDesc().Write(out, -1, maxAnisotropy);
        out->SetKeywordTable(ScriptKeywords());
        out->DecIndent();
    }
    out->DecIndent();
    out->WriteKeywordLine(SK_END_OF_TEX_ANIMATION_DATA);
    out->DecIndent();
    out->WriteKeywordLine(SK_END_OF_TEX_ANIMATION);
}

void TexAnimScript::ShowFrame(int index)
{
    // The index must name a frame; the callers make sure of it. The texture is asked for after
    // Start because a frame that is itself a script changes its texture index there.
    TexAnimBasic* frame = m_frames[index];
    frame->Start();
    m_textureIndex = frame->GetTextureIndex();
}

// Goes on by one frame at most in each call. Of three frames, index 2 is followed by 0 when
// looping and by Stop otherwise.
void TexAnimScript::StepFrame()
{
    if (IsBoundToNoClock())
        return;
    const int count = static_cast<int>(m_frames.size());
    if (count == 0) {
        m_textureIndex = -1;
        return;
    }
    if (m_currentFrame < 0 || m_currentFrame >= count) {
        OLK_REPORT("Index of animation exceeded script length!\n");
        return;
    }
    if (m_frames[m_currentFrame]->IsPlaying())
        return;
    if (m_currentFrame == count - 1) {
        if (!m_loop) {
            Stop();   // the last frame's texture stays on show
            return;
        }
        m_currentFrame = 0;
    } else {
        m_currentFrame += 1;
    }
    ShowFrame(m_currentFrame);
}

void TexAnimScript::Play()
{
    // Unlike Start, this leaves the current frame as it is, so a paused script goes on from there.
    m_playing = true;
}

void TexAnimScript::Start()
{
    m_playing = true;
    if (!m_frames.empty())
        ShowFrame(0);
}

void TexAnimScript::Stop()
{
    m_playing = false;
    m_currentFrame = 0;
    m_time = 0.0f;
    for (TexAnimBasic* frame : m_frames)
        frame->Stop();
}

bool TexAnimScript::IsPlaying() const
{
    return m_playing;
}

void TexAnimScript::Unload()
{
    // Frames of a playing script are in use and stay loaded.
    if (m_playing)
        return;
    m_currentFrame = 0;
    m_time = 0.0f;
    for (TexAnimBasic* frame : m_frames)
        frame->Unload();
}

void TexAnimScript::Resume()
{
    Start();
}

float TexAnimScript::GetLength() const
{
    return m_length;
}

float TexAnimScript::GetTime() const
{
    return m_time;
}

void TexAnimScript::SetLength(float length)
{
    // A script with a clock takes its length from its frames, so a length from outside is ignored.
    if (!IsBoundToNoClock())
        return;
    Stop();
    m_length = length;
    // A length of 100 over four frames gives each 25. An empty script skips the loop and with it
    // the division by zero.
    for (TexAnimBasic* frame : m_frames)
        frame->SetLength(length / static_cast<float>(m_frames.size()));
}

void TexAnimScript::SetLoop(bool loop)
{
    m_loop = loop;
}

void TexAnimScript::Pause()
{
    // Holds back only the script's stepping; the current frame is not told and can still run to
    // its end.
    m_playing = false;
}

void TexAnimScript::SetTime(float position)
{
    if (!IsBoundToNoClock() || m_frames.empty())
        return;
    // Scaling by one less than the frame count keeps the last frame for position 1: with five
    // frames, 0.5 gives 2, 0.99 gives 3 and 1 gives 4. The negated comparison below also turns
    // away NaN, which would otherwise reach the cast.
    const double frame = std::trunc(double(position) * double(m_frames.size() - 1));
    // Positions outside 0 to 1 name no frame.
    if (!(frame >= 0.0) || frame >= double(m_frames.size()))
        return;
    const int index = static_cast<int>(frame);
    // Only the texture is taken over; the frame is not started, as no clock would stop it.
    if (index != m_currentFrame) {
        m_currentFrame = index;
        m_textureIndex = m_frames[index]->GetTextureIndex();
    }
}

void TexAnimScript::Advance(float step)
{
    if (!m_playing)
        return;
    AdvanceClock(m_time, m_length, step);
    StepFrame();
}

void TexAnimScript::ReportMemory(MemoryUsageReport& report) const
{
    TexAnimBasic::ReportMemory(report);
    report.Add(static_cast<uint32_t>(m_frames.size() * sizeof(void*) + sizeof(TexAnimScript) - sizeof(TexAnimBasic) +
                                     m_fileName.size() + 1),
               "TexAnimScript");
    for (const TexAnimBasic* frame : m_frames)
        frame->ReportMemory(report);
}
