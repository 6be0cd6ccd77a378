#pragma once

// Quick save and quick load as the game windows offer them, and the player's difficulty level.
// The save manager does the work and reports its own failures; these only pick the name, the
// file and the command that follows. Main thread.

class CGUIWnd;
class CProfileManager;
class CSaveManager;

// Saves the running game as "quicksave" under the translated name "ID_QUICKSAVE" (section
// "LoadSaveWnd"), with the window as owner, replacing an earlier quick save unasked: of type 0 (the
// strategic game) or, from a mission, 1 (with the mission's tactical part). True when it was written.
bool QuickSave(CGUIWnd* window, CSaveManager* saves, int saveType = 0);

// With a readable quick save of type 0 or 1, the window hides itself and posts the command of that
// type (strategicCommand for 0, tacticalCommand for 1: the tactical window's 98 and 99 unless the
// caller names its own) with itself as sender; true then. Without one, or for another type,
// nothing happens and the answer is false.
bool QuickLoad(CGUIWnd* window, CSaveManager* saves, int strategicCommand = 98, int tacticalCommand = 99);

// The current profile's difficulty, 0 to 3; 1, the profile default, without a current profile.
int GetDifficultyLevel(CProfileManager* profiles);
