/*
 * Plays one of a fixed table of videos and lets the frame update drive the rest. Play stores the
 * kind, resets the caption state, prepares the caption lines and swaps the model; each OnUpdate
 * then ends the video, sets up the caption timing or moves the captions on. m_captionStart is the
 * switch between those last two steps: it stays 0 until SetUpCaptions has filled in the timing.
 * End is reached from the hotkeys as well as from OnUpdate and relies on the kind that Play
 * stored.
 */
#include "game/shell/screens/CCinematicsWnd.h"

#include "libvorrel/core/AppServices.h"
#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/model/DummyModel.h"
#include "libvorrel/render/texanim/TexAnimBasic.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/render/text/TextPrinter.h"

#include <cstring>

namespace {

struct VideoKindInfo
{
    const char* name;
    const char* textKey;           // null: the empty text
    int command;
    const char* captionKeys[2];    // null-ended
    int captionStart;              // ms
    int captionSpan;               // ms
};

// The row number is the video kind, as FindKind indexes straight into the table, so the rows must
// keep the order of the VideoKind enum. Only the rows for the intro and the outro need caption
// data, because Play and SetUpCaptions check for those two kinds by name.
constexpr VideoKindInfo VIDEO_KINDS[CCinematicsWnd::VIDEO_KIND_COUNT] = {
    {"DalmirLogo", "_DEBUG_CAPTION_LOGO", 4, {nullptr, nullptr}, 0, 0},
    {"Intro", "_DEBUG_CAPTION_INTRO", 5, {"132::TEXT", "133::TEXT"}, 142000, 73000},
    {"Outro", "_DEBUG_CAPTION_OUTRO", 78, {"134::TEXT", nullptr}, 94000, 69000},
    {"Credits", "_DEBUG_CAPTION_CREDITS", 8, {nullptr, nullptr}, 0, 0},
    {"MyrmecolAssault", nullptr, 121, {nullptr, nullptr}, 0, 0},
    {"MyrmecolDestruction", nullptr, 124, {nullptr, nullptr}, 0, 0},
    {"MyrmecolVideo_small", nullptr, 136, {nullptr, nullptr}, 0, 0},
    {"MyrmecolVideo_small_2", nullptr, 136, {nullptr, nullptr}, 0, 0},
};

constexpr const char* MODEL_FOLDER = "Share/Models/Interface/Cinematics/";
constexpr const char* CAPTION_TABLE = "EventWav";
// Used both to draw the captions and to measure them in ShowCaptionsAt; the two must agree or the
// centring is off.
constexpr int CAPTION_FONT = 1;

const VideoKindInfo* FindKind(int kind)
{
    return kind >= 0 && kind < CCinematicsWnd::VIDEO_KIND_COUNT ? &VIDEO_KINDS[kind] : nullptr;
}

// The cast holds because the constructor registers this callback only on the window itself.
void RunEnd(CGUICmdTarget* target)
{
    static_cast<CCinematicsWnd*>(target)->End();
}

} // namespace

CCinematicsWnd::CCinematicsWnd(GUIScreen* desktop)
    : CCinematicsScreen(desktop)
{
    Hide();
    AddHotkey("Esc", RunEnd, false);
    AddHotkey("Space", RunEnd, false);
    SetTextColorState(1);
}

CCinematicsWnd::~CCinematicsWnd() = default;

const char* CCinematicsWnd::GetClassName() const
{
    return "CCinematicsWnd";
}

bool CCinematicsWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CCinematicsWnd") == 0;
}

bool CCinematicsWnd::IsDerivedFrom(const char* name) const
{
    return CGUIWnd::IsDerivedFrom(name) || (name && std::strcmp(name, "CGUIWnd") == 0);
}

int CCinematicsWnd::ReadDefinition(Loader& loader)
{
    const int result = CCinematicsScreen::ReadDefinition(loader);
    // "<BR>" breaks the caption pairs; the texts stand black in font 1 until captions colour them.
    GetTextModel()->SetHypertext(true);
    SetTextColorAll(0, 0, 0);
    GetTextModel()->SetFontIndex(CAPTION_FONT);
    return result;
}

// Kind 1 gives "Share/Models/Interface/Cinematics/Intro.txt". A kind outside the table still gives
// a path, the folder followed by ".txt" alone, so the result is no proof that the kind was valid.
void CCinematicsWnd::GetModelFile(int kind, olk::CAString& fileName)
{
    const VideoKindInfo* info = FindKind(kind);
    fileName = MODEL_FOLDER;
    if (info)
        fileName.Append(info->name);
    fileName.Append(".txt");
}

int CCinematicsWnd::FollowUpCommand(int kind)
{
    const VideoKindInfo* info = FindKind(kind);
    return info ? info->command : -1;
}

void CCinematicsWnd::Play(int kind)
{
    // The qualified call is needed: SetVideo is overridden to call Play, so a plain call would
    // recurse without end. It also has to come first, since BuildCaptionLines asks GetVideo for
    // the kind.
    CCinematicsScreen::SetVideo(kind);
    // Back to "not set up", so that OnUpdate runs SetUpCaptions for the new video. For kinds
    // without captions it stays 0, which also keeps lines left in m_captionLines by an earlier
    // intro or outro from being shown.
    m_captionStart = 0;
    m_captionIndex = -1;
    m_captionInterval = 0;
    m_videoMaterial = 0;
    if (kind == VIDEO_INTRO || kind == VIDEO_OUTRO)
        BuildCaptionLines();

    olk::CAString modelFile;
    GetModelFile(kind, modelFile);
    SetTextColorAll(0, 0, 0);
    const VideoKindInfo* info = FindKind(kind);
    olk::CLocString text(info && info->textKey ? info->textKey : "");
    if (text.IsEmpty())
        SetCaption(text, false);
    else
        SetCaption(text, true);

    // Must come before SetModel: StopVideos works on the models the window holds at this moment,
    // which are still those of the previous video.
    StopVideos();
    SetModel(modelFile.c_str());
}

void CCinematicsWnd::End()
{
    const int kind = GetVideo();
    const int command = FollowUpCommand(kind);
    // A kind outside the table has no command, and the window then stays as it is, neither hidden
    // nor reported.
    if (command < 0)
        return;
    if (kind != VIDEO_LOGO)
        Hide();
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(command, this);
}

void CCinematicsWnd::OnUpdate()
{
    CCinematicsScreen::OnUpdate();
    // This also covers a window with no skin or with no animated model: nothing counts as playing,
    // so the video ends at once and its follow-up command is still posted.
    if (!IsAnyVideoPlaying()) {
        End();
        return;
    }
    // Captions start on the next update at the earliest. While the option is off, or for a kind
    // without captions, the start stays 0 and this branch is taken again on each frame, so
    // switching the option on during an intro still takes effect.
    if (m_captionStart <= 0) {
        SetUpCaptions();
        return;
    }
    const float position = GetVideoPosition();
    if (position >= 0.0f)
        ShowCaptionsAt(position);
}

// Turns the caption keys of the current kind into a flat list of lines, which ShowCaptionsAt later
// uses up two at a time. The kind must be in the table, as the looked-up row is used without a
// null check; Play calls this for the intro and the outro only.
void CCinematicsWnd::BuildCaptionLines()
{
    m_captionLines.clear();
    const VideoKindInfo* info = FindKind(GetVideo());
    const GUIScreen* desktop = GetDesktop();
    const LocalizationPack* pack = desktop ? desktop->GetLocalizationPack() : nullptr;
    // The loop stops at the first null or at the end of the array. The intro fills both places, so
    // its list has no closing null.
    for (const char* key : info->captionKeys) {
        if (!key)
            break;
        olk::CLocString text(key);
        if (pack)
            text.Translate(CAPTION_TABLE, *pack);
        else
            text.SetTextFromKey();
        std::vector<olk::CLocString> pieces;
        text.Split(olk::CWString(u"<BR>"), pieces);
        for (const olk::CLocString& piece : pieces)
            piece.WordWrap(m_captionLines, olk::CWString(u"."), olk::CWString(u" "), CAPTION_WIDTH, 2);
    }
    // The two blank lines form a last pair that wipes the caption. SetUpCaptions leaves them out
    // of the timing, so both places must agree on the number.
    m_captionLines.emplace_back();
    m_captionLines.emplace_back();
}

void CCinematicsWnd::SetUpCaptions()
{
    const int kind = GetVideo();
    if ((kind != VIDEO_INTRO && kind != VIDEO_OUTRO) || !AppServices::ReadBool("video_caption", false))
        return;
    const VideoKindInfo& info = VIDEO_KINDS[kind];
    m_captionStart = info.captionStart;
    m_videoMaterial = 0;
    // The first slice that has a mesh supplies the material whose playback time clocks the
    // captions. If no slice has one, the material stays 0.
    for (int slice = 0; slice < CGUIModel::SLICES; ++slice) {
        const BasicModelBase* model = GetSkin() ? GetSkin()->GetSliceModel(slice) : nullptr;
        if (model && model->GetMeshCount() > 0) {
            m_videoMaterial = model->GetMeshMaterial(0);
            break;
        }
    }
    m_captionIndex = -1;
    // Two blank lines always close the list; with nothing before them there is nothing to time.
    const size_t lines = m_captionLines.size();
    // The span is shared out among the text lines alone. For the intro, 10 text lines and 2 blank
    // ones give 73000 / 10 = 7300 ms a line. An interval of 0 makes ShowCaptionsAt do nothing.
    m_captionInterval = lines >= 3 ? int(unsigned(info.captionSpan) / unsigned(lines - 2)) : 0;
}

void CCinematicsWnd::ShowCaptionsAt(float position)
{
    const int lineCount = int(m_captionLines.size());
    if (m_captionStart <= 0 || lineCount < 3 || m_captionInterval <= 0)
        return;
    // Time since the captions began, in whole milliseconds; the first pair needs at least 1, so
    // for the intro it appears at 142001 ms.
    const int d = int(position - float(m_captionStart));
    if (d < 1 || (m_captionIndex + 1) * m_captionInterval >= d || m_captionIndex + 2 >= lineCount)
        return;
    olk::CLocString text;
    text.text = m_captionLines[size_t(m_captionIndex + 1)].GetText();
    const GUIScreen* desktop = GetDesktop();
    const TextPrinter* printer = desktop ? desktop->GetTextPrinter() : nullptr;
    // Measured before the break and the second line are added, so the pair is placed by the width
    // of its first line. Without a printer the width is 0 and the text starts at the centre.
    const int width = printer ? printer->MeasureText(CAPTION_FONT, text.text.GetBuffer()) : 0;
    text.text.Append(olk::CWString(u"<BR>"));
    text.text.Append(m_captionLines[size_t(m_captionIndex + 2)].GetText());
    m_captionIndex += 2;
    SetTextColorAll(0, 255, 0);
    SetTextPos(CAPTION_CENTRE_X - width / 2, CAPTION_Y);
    SetCaption(text, false);
}

bool CCinematicsWnd::IsAnyVideoPlaying() const
{
    const CGUIModel* skin = GetSkin();
    if (!skin)
        return false;
    // One playing slice is enough. The cast gives null for an empty slice and for models of
    // another type, so both are passed over.
    for (int slice = 0; slice < CGUIModel::SLICES; ++slice)
        if (const auto* model = dynamic_cast<const DummyModel*>(skin->GetSliceModel(slice)))
            if (model->IsTexAnimPlaying())
                return true;
    return false;
}

void CCinematicsWnd::StopVideos()
{
    CGUIModel* skin = GetSkin();
    if (!skin)
        return;
    for (int slice = 0; slice < CGUIModel::SLICES; ++slice)
        if (auto* model = dynamic_cast<DummyModel*>(skin->GetSliceModel(slice)))
            model->StopTexAnims();
}

// Follows the chain from material to first texture to the animation playing under that texture's
// handle. A break anywhere gives -1, which OnUpdate takes as "no position yet" and leaves the
// captions alone.
float CCinematicsWnd::GetVideoPosition() const
{
    const GUIScreen* desktop = GetDesktop();
    const MaterialManager* materials = desktop ? desktop->GetMaterialManager() : nullptr;
    if (!materials || m_videoMaterial < 0)
        return -1.0f;
    const auto* entry = static_cast<const MaterialEntry*>(materials->GetEntry(m_videoMaterial));
    if (!entry || entry->textures.empty() || !entry->animations)
        return -1.0f;
    const TexAnimBasic* animation = entry->animations->FindByHandle(uint32_t(entry->textures[0]));
    return animation ? animation->GetTime() : -1.0f;
}
