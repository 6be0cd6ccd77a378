#pragma once

// What the menus ask of the profile manager and the save manager, in one place. Both managers may
// be the bare kind that keeps no profile and no save (the program then behaves as on a first start
// with nothing on disk): each question below compiles against either and answers "none" for the
// bare kind, so the menus need no second version. Main thread only.

#include "game/shell/CProfileManager.h"
#include "game/shell/SSaveInfo.h"

#if __has_include("game/shell/CSaveManager.h")
#include "game/shell/CSaveManager.h"
#endif

#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <cstdio>
#include <ctime>

class CGUIWnd;

namespace shell_access {

// ---- profiles ----

template <class M = CProfileManager>
int ProfileCount(M* profiles)
{
    if constexpr (requires { profiles->GetProfileCount(); })
        return profiles ? profiles->GetProfileCount() : 0;
    else
        return 0;
}

template <class M = CProfileManager>
int CurrentProfile(M* profiles)   // -1: none
{
    if constexpr (requires { profiles->GetCurrentProfileIndex(); })
        return profiles ? profiles->GetCurrentProfileIndex() : -1;
    else
        return -1;
}

// The fields the windows show of a profile; false outside the list.
struct ProfileView
{
    olk::CLocString name;
    int difficulty = 1;
    int creationTime = 0;
    int lastModified = 0;
};

template <class M = CProfileManager>
bool GetProfileView(M* profiles, int index, ProfileView& out)
{
    if constexpr (requires { profiles->GetProfile(index)->lastModified; }) {
        if (!profiles || index < 0 || index >= profiles->GetProfileCount())
            return false;
        const auto* profile = profiles->GetProfile(index);
        out.name = profile->name;
        out.difficulty = profile->difficulty;
        out.creationTime = profile->creationTime;
        out.lastModified = profile->lastModified;
        return true;
    } else {
        return false;
    }
}

template <class M = CProfileManager>
void SelectProfile(M* profiles, int index)
{
    if constexpr (requires { profiles->SelectProfile(index); })
        if (profiles)
            profiles->SelectProfile(index);
}

// False when no profile was made or taken over.
template <class M = CProfileManager>
bool CreateProfile(M* profiles, const olk::CLocString& name, int difficulty, CGUIWnd* parent)
{
    if constexpr (requires { profiles->CreateProfile(name, difficulty, parent); })
        return profiles && profiles->CreateProfile(name, difficulty, parent);
    else
        return false;
}

template <class M = CProfileManager>
void DeleteProfile(M* profiles, int index)
{
    if constexpr (requires { profiles->DeleteProfile(index); })
        if (profiles)
            profiles->DeleteProfile(index);
}

template <class M = CProfileManager>
void SetProfileSortKind(M* profiles, int kind)
{
    if constexpr (requires { profiles->SetSortKind(kind); })
        if (profiles)
            profiles->SetSortKind(kind);
}

// A profile is current and its last save still exists.
template <class M = CProfileManager>
bool HasLastSave(M* profiles)
{
    if constexpr (requires { profiles->HasLastSave(); })
        return profiles && profiles->HasLastSave();
    else
        return false;
}

// As HasLastSave; when true that save is selected and its type given.
template <class M = CProfileManager>
bool SelectLastSave(M* profiles, int& saveType)
{
    if constexpr (requires { profiles->SelectLastSave(saveType); })
        return profiles && profiles->SelectLastSave(saveType);
    else
        return false;
}

// ---- saves ----

template <class S = CSaveManager>
int SaveCount(S* saves)
{
    if constexpr (requires { saves->GetSaveCount(); })
        return saves ? saves->GetSaveCount() : 0;
    else
        return 0;
}

template <class M = CProfileManager>
int CurrentSaveCount(M* profiles)
{
    return profiles ? SaveCount(profiles->GetSaveManager()) : 0;
}

// The save at the index; null outside the list.
template <class S = CSaveManager>
const SSaveInfo* GetSave(S* saves, int index)
{
    if constexpr (requires { saves->GetSave(index); }) {
        if (!saves || index < 0 || index >= saves->GetSaveCount())
            return nullptr;
        return saves->GetSave(index);
    } else {
        return nullptr;
    }
}

template <class S = CSaveManager>
void LoadIndex(S* saves)
{
    if constexpr (requires { saves->LoadIndex(); })
        if (saves)
            saves->LoadIndex();
}

template <class S = CSaveManager>
void SaveIndex(S* saves)
{
    if constexpr (requires { saves->SaveIndex(); })
        if (saves)
            saves->SaveIndex();
}

template <class S = CSaveManager>
void SortSaves(S* saves)
{
    if constexpr (requires { saves->Sort(); })
        if (saves)
            saves->Sort();
}

template <class S = CSaveManager>
void SetSaveSortKind(S* saves, int kind)
{
    if constexpr (requires { saves->SetSortKind(kind); })
        if (saves)
            saves->SetSortKind(kind);
}

template <class S = CSaveManager>
void SelectSave(S* saves, int index)
{
    if constexpr (requires { saves->SelectSave(index); })
        if (saves)
            saves->SelectSave(index);
}

template <class S = CSaveManager>
int SelectedSaveType(S* saves)   // 0 when the selection is outside the list
{
    if constexpr (requires { saves->GetSelectedSaveType(); })
        return saves ? saves->GetSelectedSaveType() : 0;
    else
        return 0;
}

template <class S = CSaveManager>
void DeleteSave(S* saves, int index)
{
    if constexpr (requires { saves->DeleteSave(index); })
        if (saves)
            saves->DeleteSave(index);
}

// True when the save was written.
template <class S = CSaveManager>
bool SaveGame(S* saves, const olk::CLocString& name, CGUIWnd* parent, int saveType, bool overwrite,
              const char* fileName)
{
    if constexpr (requires { saves->SaveGame(name, parent, saveType, overwrite, olk::CAString(fileName)); })
        return saves && saves->SaveGame(name, parent, saveType, overwrite, olk::CAString(fileName));
    else
        return false;
}

// ---- texts ----

// The list's label of a difficulty 0 to 3; "" for any other.
inline const char* DifficultyText(int difficulty)
{
    static const char* const LABELS[] = {"I.", "II.", "III.", "IV."};
    return difficulty >= 0 && difficulty < 4 ? LABELS[difficulty] : "";
}

// A time of the C library's clock as local time, "dd.mm hh:mm:ss yyyy".
inline olk::CLocString FormatLocalTime(int seconds)
{
    const std::time_t time = std::time_t(seconds);
    char text[48] = "";
    // Main thread only: the shared result of the C library is safe here.
    if (const std::tm* local = std::localtime(&time))
        std::snprintf(text, sizeof text, "%02i.%02i %02i:%02i:%02i %i", local->tm_mday, local->tm_mon + 1,
                      local->tm_hour, local->tm_min, local->tm_sec, local->tm_year + 1900);
    olk::CLocString out(text);
    out.SetTextFromKey();
    return out;
}

// A narrow text shown as it stands (no translation).
inline olk::CLocString Untranslated(const char* text)
{
    olk::CLocString out(text);
    out.SetTextFromKey();
    return out;
}

} // namespace shell_access
