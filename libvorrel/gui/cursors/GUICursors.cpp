/*
 * Keeps two kinds of cursor set: one draws the selected cursor as a textured quad, the other turns
 * cursor files into system cursors and animates them. In the second, SelectCursor sets the current
 * record, AnimationStep picks a frame of it, and ApplyCursor or DrawCursorIcon shows the picked
 * frame. The steps can come from a timer thread, so m_lock guards the selection and the chosen
 * frame. A selection therefore becomes visible only after a later step and a later call that shows
 * it.
 */
#include "libvorrel/gui/cursors/GUICursors.h"

#include "libvorrel/core/IndependentTimer.h"
#include "libvorrel/render/images/TextureManager.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "platform/PlatDisplay.h"

#include <GL/gl.h>

#include <cstring>

namespace {

bool SameName(const olk::CAString& a, const char* b)
{
    return std::strcmp(a.c_str(), b) == 0;
}

// The whole file from the data archives; false when it cannot be opened or read.
bool ReadArchiveFile(const char* path, std::vector<uint8_t>& bytes)
{
    olk::CVirtualFileSystem* fs = olk::g_vfs;
    if (!fs)
        return false;
    const int handle = fs->Open(path, olk::VFS_READ);
    if (handle < 0)
        return false;
    const int length = fs->Length(handle);
    // From here on the file must be closed on success and failure alike. A short read counts as
    // failure; an empty file succeeds with no bytes.
    bool ok = length >= 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(length));
        ok = length == 0 || fs->Read(handle, bytes.data(), length) == length;
    }
    fs->Close(handle);
    return ok;
}

// The text after the last '.' of the file name (not of a folder name).
const char* Extension(const char* path)
{
    // A separator clears the dot found so far: "set.1/arrow" has no extension, while
    // "set.1/arrow.cur" gives "cur".
    const char* dot = nullptr;
    for (const char* p = path; *p; ++p) {
        if (*p == '.')
            dot = p;
        else if (*p == '/' || *p == '\\')
            dot = nullptr;
    }
    return dot ? dot + 1 : "";
}

} // namespace

// ---- Texture cursor set --------------------------------------------------------------------------

CCursorSet::CCursorSet(TextureManager* textures) : m_textures(textures) {}

CCursorSet::~CCursorSet()
{
    if (m_textures)
        for (const TextureCursor& cursor : m_textureCursors)
            if (cursor.texture >= 0)
                m_textures->ReleaseTexture(cursor.texture, true);
}

// An entry is added even when there is no texture manager or file name. Its texture is then -1, so
// it can be found and selected, but DrawCursor draws nothing for it and the destructor has nothing
// to release.
int CCursorSet::AddCursor(const char* file, const char* name)
{
    TextureCursor cursor;
    cursor.file = file ? file : "";
    cursor.name = name ? name : "";
    cursor.texture = m_textures && file ? m_textures->LoadTexture(file) : -1;
    m_textureCursors.push_back(cursor);
    return static_cast<int>(m_textureCursors.size()) - 1;
}

// Looks the name up first because SelectCursorByName would hide the cursor on an unknown name;
// here the selection stays as it was. A null name is refused, though FindCursor accepts one.
bool CCursorSet::Select(const char* name)
{
    if (!name || FindCursor(name) < 0)
        return false;
    SelectCursorByName(name);
    return true;
}

int CCursorSet::FindCursor(const char* name) const
{
    for (size_t i = 0; i < m_textureCursors.size(); ++i) {
        const olk::CAString& cursorName = m_textureCursors[i].name;
        if (name ? SameName(cursorName, name) : !cursorName.IsEmpty())
            return static_cast<int>(i);
    }
    return -1;
}

// Returns the index selected before, not the new one. A name that is not found sets -1, the same
// state as HideCursor.
int CCursorSet::SelectCursorByName(const char* name)
{
    const int previous = m_current;
    m_current = FindCursor(name);
    return previous;
}

void CCursorSet::HideCursor()
{
    m_current = -1;
}

int CCursorSet::LoadCursorList(const char* fileName, olk::CVirtualFileSystem* fs)
{
    std::vector<SubCursor> entries;
    // The leading :: calls the file reader; without it the name would mean this member function. A
    // failure leaves the set alone, while a success replaces m_entries and appends to the cursors
    // already added.
    if (::LoadCursorList(fs, fileName, entries) != 0)
        return -1;
    m_entries.swap(entries);
    for (const SubCursor& entry : m_entries)
        AddCursor(entry.file.c_str(), entry.name.c_str());
    return 0;
}

void CCursorSet::DrawCursor(int x, int y)
{
    if (!m_textures || m_current < 0 || m_current >= static_cast<int>(m_textureCursors.size()))
        return;
    const int texture = m_textureCursors[static_cast<size_t>(m_current)].texture;
    const TextureEntry* entry = texture >= 0 ? m_textures->GetEntry(texture) : nullptr;
    if (!entry)
        return;
    m_textures->UpdateTexture(texture);
    const float left = static_cast<float>(x), top = static_cast<float>(y);
    const float right = left + static_cast<float>(entry->width), bottom = top + static_cast<float>(entry->height);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex3f(left, top, -20.0f);
    glTexCoord2f(0, 1), glVertex3f(left, bottom, -20.0f);
    glTexCoord2f(1, 1), glVertex3f(right, bottom, -20.0f);
    glTexCoord2f(1, 0), glVertex3f(right, top, -20.0f);
    glEnd();
    m_textures->UnbindTexture(texture);
}

// ---- System cursor set ---------------------------------------------------------------------------

CWinCursorSet::CWinCursorSet(bool animate)
{
    if (!animate)
        return;
    m_animationTimer = std::make_unique<IndependentTimer>();
    m_animationSlot = m_animationTimer->AddCallback(STEP_MS, false, &OnStep, this);
    if (m_animationSlot >= 0)
        m_animationTimer->DisableTimer(static_cast<uint32_t>(m_animationSlot));   // runs from the first selection
}

CWinCursorSet::~CWinCursorSet()
{
    // The timer goes first because its callback uses this object and its records, which must
    // outlive the last step.
    if (m_animationTimer) {
        if (m_animationSlot >= 0)
            m_animationTimer->RemoveCallback(static_cast<uint32_t>(m_animationSlot));
        m_animationTimer.reset();   // joins the thread: no step runs after this
    }
    // Clears the system cursor only if it is still the one applied from here, so a cursor set by
    // other code stays.
    if (plat::GetCursor() == m_applied && m_applied)
        plat::SetCursor(nullptr);
    if (m_systemCursorHidden)
        plat::ShowCursor(true);
}

void CWinCursorSet::OnStep(uint32_t /*index*/, void* userData)
{
    static_cast<CWinCursorSet*>(userData)->AnimationStep();
}

// Builds the whole record in a local and puts it into its slot last, so a failed decode or a
// refused system cursor leaves the slot free. The extension selects the decoder and is compared
// case-sensitively.
int CWinCursorSet::AddCursor(const char* file, const char* name)
{
    olk::CAssertReturnScope returning;   // cursor files can come from a patch archive
    const char* path = file ? file : "";
    std::vector<uint8_t> bytes;
    if (!ReadArchiveFile(path, bytes)) {
        OLK_REPORT("cursor file \"%s\" cannot be read\n", path);
        return -1;
    }
    const char* extension = Extension(path);
    const bool animated = std::strcmp(extension, "ani") == 0;
    if (!animated && std::strcmp(extension, "cur") != 0) {
        OLK_REPORT("cursor file \"%s\": only .cur and .ani files are cursors\n", path);
        return -1;
    }
    int slot = -1;
    for (int i = 0; i < SLOTS && slot < 0; ++i)
        if (!m_cursors[static_cast<size_t>(i)])
            slot = i;
    if (slot < 0) {
        OLK_REPORT("cursor file \"%s\": all %d cursor slots are taken\n", path, SLOTS);
        return -1;
    }
    CursorFileData decoded;
    const int result = animated ? DecodeAnimatedCursor(bytes.data(), bytes.size(), path, decoded)
                                : DecodeStaticCursor(bytes.data(), bytes.size(), m_defaultRate, path, decoded);
    if (result != 0)
        return -1;
    auto record = std::make_unique<Record>();
    record->index = slot;
    record->name = name ? name : "";
    record->file = path;
    record->animated = decoded.animated;
    record->stepCount = static_cast<int>(decoded.frames.size());
    // Both decoders give at least one frame on success, so frames[0] exists.
    record->hotspotX = decoded.frames[0].image.hotspotX;
    record->hotspotY = decoded.frames[0].image.hotspotY;
    for (const CursorFrameData& data : decoded.frames) {
        auto frame = std::make_unique<Frame>();
        const CursorImage& image = data.image;
        // A hot spot outside the image is put on its nearest pixel.
        const int hotX = image.hotspotX < image.width ? image.hotspotX : image.width - 1;
        const int hotY = image.hotspotY < image.height ? image.hotspotY : image.height - 1;
        frame->cursor = plat::CreateColorCursor(image.argb.data(), image.width, image.height, hotX, hotY);
        if (!frame->cursor) {
            OLK_REPORT("cursor file \"%s\": the system refused the cursor\n", path);
            return -1;
        }
        frame->rate = data.rate;
        frame->image = image;
        record->frames.push_back(std::move(frame));
    }
    // The rate of an animated file is kept as the rate for static cursors added after it.
    if (decoded.animated)
        m_defaultRate = decoded.defaultRate;
    std::lock_guard<std::mutex> hold(m_lock);
    m_cursors[static_cast<size_t>(slot)] = std::move(record);
    return slot;
}

int CWinCursorSet::FindCursor(const char* name) const
{
    for (int i = 0; i < SLOTS; ++i) {
        const Record* record = m_cursors[static_cast<size_t>(i)].get();
        if (record && (name ? SameName(record->name, name) : !record->name.IsEmpty()))
            return i;
    }
    return -1;
}

int CWinCursorSet::SelectCursorByName(const char* name)
{
    const int index = FindCursor(name);
    return index < 0 ? -1 : SelectCursor(index);
}

// Returns the slot selected before, or 0 when there was none; an invalid or empty slot gives -1
// and changes nothing. The picture does not change here: the next AnimationStep chooses a frame of
// the new record.
int CWinCursorSet::SelectCursor(int index)
{
    if (index < 0 || index >= SLOTS || !m_cursors[static_cast<size_t>(index)])
        return -1;
    if (m_systemCursorHidden) {
        plat::ShowCursor(true);
        m_systemCursorHidden = false;
    }
    int previous = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);   // a step never sees a half-made selection
        previous = m_currentCursor ? m_currentCursor->index : 0;
        m_currentCursor = m_cursors[static_cast<size_t>(index)].get();
        m_currentCursor->step = 0;
    }
    if (m_animationTimer && m_animationSlot >= 0)
        m_animationTimer->EnableTimer(static_cast<uint32_t>(m_animationSlot));
    return previous;
}

void CWinCursorSet::HideCursor()
{
    // At most one hide is pending, so the single ShowCursor(true) in SelectCursor or the
    // destructor undoes it.
    if (m_systemCursorHidden)
        return;
    plat::ShowCursor(false);
    m_systemCursorHidden = true;
}

void CWinCursorSet::AnimationStep()
{
    std::lock_guard<std::mutex> hold(m_lock);
    Record* record = m_currentCursor;
    if (!record || record->frames.empty())
        return;
    if (!record->animated) {
        m_chosenFrame = record->frames[0].get();
        m_chosen = m_chosenFrame->cursor;
        return;
    }
    Frame* frame = record->frames[static_cast<size_t>(record->step)].get();
    // A frame entered by advancing stays for rate + 1 steps. With a rate of 2 these are the step
    // that enters it and two that raise its counter to 1 and 2; the next step finds 2 == 2, resets
    // the counter and moves on. The index wraps at the end, so three frames run 0, 1, 2, 0.
    if (frame->counter == frame->rate) {
        frame->counter = 0;
        record->step = record->step + 1 < record->stepCount ? record->step + 1 : 0;
        frame = record->frames[static_cast<size_t>(record->step)].get();
    } else {
        ++frame->counter;
    }
    m_chosenFrame = frame;
    m_chosen = frame->cursor;
}

void CWinCursorSet::ApplyCursor()
{
    plat::CursorHandle chosen = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        chosen = m_chosen;
    }
    if (!chosen || chosen == m_applied)
        return;
    // m_applied is not updated when the test says no, so the next call tries again.
    if (m_pointerTest && !m_pointerTest())
        return;
    plat::SetCursor(chosen);
    m_applied = chosen;
}

void CWinCursorSet::DrawCursorIcon(int x, int y)
{
    const Frame* frame = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The frame is used after the lock is released. AddCursor fills only empty slots, so it
        // does not replace the record that owns the frame.
        frame = m_chosenFrame;
    }
    if (!frame || frame->image.argb.empty() || (m_pointerTest && !m_pointerTest()))
        return;
    const CursorImage& image = frame->image;
    std::vector<uint8_t> rgba(image.argb.size() * 4);
    for (size_t i = 0; i < image.argb.size(); ++i) {
        const uint32_t pixel = image.argb[i];
        // Reorders the pixel into the byte order of GL_RGBA: 0x80112233 becomes 0x11, 0x22, 0x33,
        // 0x80.
        rgba[4 * i] = uint8_t(pixel >> 16), rgba[4 * i + 1] = uint8_t(pixel >> 8);
        rgba[4 * i + 2] = uint8_t(pixel), rgba[4 * i + 3] = uint8_t(pixel >> 24);
    }
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Puts the hot spot on (x, y): for (100, 50) and a hot spot of (3, 5) the image starts at (97,
    // 45).
    glRasterPos2i(x - image.hotspotX, y - image.hotspotY);
    glPixelZoom(1.0f, -1.0f);   // the top row first, drawn downwards from the raster position
    glDrawPixels(image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelZoom(1.0f, 1.0f);
    glPopAttrib();
}

int CWinCursorSet::GetCurrentIndex() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_currentCursor ? m_currentCursor->index : -1;
}

int CWinCursorSet::GetCurrentStep() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_currentCursor ? m_currentCursor->step : -1;
}

int CWinCursorSet::GetStepCount(int index) const
{
    if (index < 0 || index >= SLOTS || !m_cursors[static_cast<size_t>(index)])
        return -1;
    return m_cursors[static_cast<size_t>(index)]->stepCount;
}

int CWinCursorSet::GetFrameRate(int index, int step) const
{
    // A bad index gives a step count of -1, which is below every step from 0 up, so this one test
    // covers both index and step before the record is used.
    if (GetStepCount(index) <= step || step < 0)
        return -1;
    return m_cursors[static_cast<size_t>(index)]->frames[static_cast<size_t>(step)]->rate;
}

bool CWinCursorSet::IsAnimated(int index) const
{
    // The count test comes first because it is also the check that the slot holds a record.
    return GetStepCount(index) > 0 && m_cursors[static_cast<size_t>(index)]->animated;
}

plat::CursorHandle CWinCursorSet::GetChosenFrame() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_chosen;
}
