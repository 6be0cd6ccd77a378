#pragma once

// What the menus ask of the profile manager and the save manager, in one place. Either manager may
// be absent (null): each question then answers "none", as on a first start with nothing on disk.
// Main thread only.

#include "game/shell/saves/CProfileManager.h"
#include "game/shell/saves/CSaveManager.h"
#include "game/shell/saves/SSaveInfo.h"

#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <cstdio>
#include <ctime>

class CGUIWnd;

namespace shell_access {

// ---- profiles ----

inline int ProfileCount(CProfileManager* profiles)
{
    return profiles ? profiles->GetProfileCount() : 0;
}

inline int CurrentProfile(CProfileManager* profiles)   // -1: none
{
    return profiles ? profiles->GetCurrentProfileIndex() : -1;
}

// The fields the windows show of a profile; false outside the list.
struct ProfileView
{
    olk::CLocString name;
    int difficulty = 1;
    int creationTime = 0;
    int lastModified = 0;
};

inline bool GetProfileView(CProfileManager* profiles, int index, ProfileView& out)
{
    if (!profiles || index < 0 || index >= profiles->GetProfileCount())
        return false;
    const SProfileInfo* profile = profiles->GetProfile(index);
    out.name = profile->name;
    out.difficulty = profile->difficulty;
    out.creationTime = profile->creationTime;
    out.lastModified = profile->lastModified;
    return true;
}

inline void SelectProfile(CProfileManager* profiles, int index)
{
    if (profiles)
        profiles->SelectProfile(index);
}

// False when no profile was made or taken over.
inline bool CreateProfile(CProfileManager* profiles, const olk::CLocString& name, int difficulty,
                          CGUIWnd* parent)
{
    return profiles && profiles->CreateProfile(name, difficulty, parent);
}

inline void DeleteProfile(CProfileManager* profiles, int index)
{
    if (profiles)
        profiles->DeleteProfile(index);
}

inline void SetProfileSortKind(CProfileManager* profiles, int kind)
{
    if (profiles)
        profiles->SetSortKind(kind);
}

// A profile is current and its last save still exists.
inline bool HasLastSave(CProfileManager* profiles)
{
    return profiles && profiles->HasLastSave();
}

// As HasLastSave; when true that save is selected and its type given.
inline bool SelectLastSave(CProfileManager* profiles, int& saveType)
{
    return profiles && profiles->SelectLastSave(saveType);
}

// ---- saves ----

inline int SaveCount(CSaveManager* saves)
{
    return saves ? saves->GetSaveCount() : 0;
}

inline int CurrentSaveCount(CProfileManager* profiles)
{
    return profiles ? SaveCount(profiles->GetSaveManager()) : 0;
}

// The save at the index; null outside the list.
inline const SSaveInfo* GetSave(CSaveManager* saves, int index)
{
    if (!saves || index < 0 || index >= saves->GetSaveCount())
        return nullptr;
    return saves->GetSave(index);
}

inline void LoadIndex(CSaveManager* saves)
{
    if (saves)
        saves->LoadIndex();
}

inline void SaveIndex(CSaveManager* saves)
{
    if (saves)
        saves->SaveIndex();
}

inline void SortSaves(CSaveManager* saves)
{
    if (saves)
        saves->Sort();
}

inline void SetSaveSortKind(CSaveManager* saves, int kind)
{
    if (saves)
        saves->SetSortKind(kind);
}

inline void SelectSave(CSaveManager* saves, int index)
{
    if (saves)
        saves->SelectSave(index);
}

inline int SelectedSaveType(CSaveManager* saves)   // 0 when the selection is outside the list
{
    return saves ? saves->GetSelectedSaveType() : 0;
}

inline void DeleteSave(CSaveManager* saves, int index)
{
    if (saves)
        saves->DeleteSave(index);
}

// True when the save was written.
inline bool SaveGame(CSaveManager* saves, const olk::CLocString& name, CGUIWnd* parent, int saveType,
                     bool overwrite, const char* fileName)
{
    return saves && saves->SaveGame(name, parent, saveType, overwrite, olk::CAString(fileName));
}

// ---- texts ----

// The list's label of a difficulty 0 to 3; "" for any other.
inline const char* DifficultyText(int difficulty)
{
    const char* label = GetDifficultyLabel(difficulty);
    return label ? label : "";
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
