#pragma once

// Lookups over the rows of the equipment, event-sound and sound-material tables, whose holders
// keep their own operations: free functions over the rows so that any holder can answer them.
// Names compare exactly, case included; the first match wins.

#include <vector>

class CEventWavRecord;
class CSoundMaterial;
class Equipment;

int FindEquipmentByName(const std::vector<Equipment>& rows, const char* name);        // -1 for none
int FindEventWavByName(const std::vector<CEventWavRecord>& rows, const char* name);   // -1 for none

const CSoundMaterial* GetSoundMaterialAt(const std::vector<CSoundMaterial>& rows, int index);   // null outside
int FindSoundMaterialByName(const std::vector<CSoundMaterial>& rows, const char* name);   // -1 for none
int FindSoundMaterialById(const std::vector<CSoundMaterial>& rows, int materialKind);     // -1 for none
