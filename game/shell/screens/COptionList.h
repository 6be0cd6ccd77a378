#pragma once

// The options store: the player-adjustable options of the game, read once from
// "share/configs/option.txt" (record "Option", list "ListOfOption" of "SubOption" records: name, type,
// guiName, default). Each option binds one key of the application's configuration tree to a control
// of the options window and carries a default. The store seeds the configuration with the defaults,
// lays a profile's "options.txt" over it and saves it back, takes a snapshot of the values for the
// options window and writes the snapshot or the defaults back, and applies the sound options to the
// sound and music engines.
//
// Values are held as whole numbers: a bool 0 or 1, an int itself, a float in hundredths (75 stands
// for 0.75). Every key the store creates or writes has storage mode 2, the mode a profile's options
// file keeps. An option whose type text is not exactly "float", "bool" or "int" stays in the list
// but is never read, written or applied. The profile manager owns the store. Main thread only.

#include "game/configdb/core/ConfigTable.h"
#include "olk/CAString.h"

class CMDSStream;
class ConfigFile;
class MusicEngine;
class NewSoundEngine;

// The application's configuration tree; null while no engine application exists.
ConfigFile* GetAppConfigFile();

class SubOption
{
public:
    // The file's record, list and element names.
    static constexpr const char* TABLE_NAME = "Option";
    static constexpr const char* LIST_NAME = "ListOfOption";
    static constexpr const char* RECORD_KEY = "SubOption";

    enum TypeCode { TYPE_NONE = 0, TYPE_FLOAT = 1, TYPE_BOOL = 2, TYPE_INT = 3 };

    // Fields in file order: "name" STR, "type" STR, "guiName" STR, "default" INT. With the load flag
    // the type is resolved after the fields were read.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask);
    // With pass mask 1 the type code follows the type text (exact words, case included); any other
    // mask leaves it. In every case the current value becomes the default.
    void ResolveType(int passMask);

    CMDSStream* operation = nullptr;   // the stream of a LoadSave under way, else null
    olk::CAString name;                // '/'-separated key path in the configuration tree
    olk::CAString type;                // as read
    int typeCode = TYPE_NONE;
    olk::CAString guiName;             // the options window's control
    int defaultValue = 0;
    int current = 0;                   // the snapshot, in the encoding of the default
};

class COptionList : public CConfigTable<SubOption>
{
public:
    static constexpr int STORAGE_MODE = 2;
    static constexpr const char* OPTIONS_FILE = "options.txt";

    // At start-up, after the list was read: the missing defaults are added, and the configuration
    // root writes its sub-structures, inline into its own file.
    void InitDefaults();
    // For each option whose key of its type is missing: the key with the default.
    void AddMissingDefaults();
    // folder ends with '/'. Lays the folder's "options.txt" over the configuration (only keys the
    // configuration has, with the same type and mode 2), or without that file marks the option keys
    // persistent; then the configuration's file becomes that path, saved with mask 2 at the root
    // and not on destruction.
    void LoadProfileOptions(const char* folder);
    // Storage mode 2 for each option key that exists with its type.
    void MarkAllPersistent();
    // Writes the configuration to its file in the working directory; nothing without a file name.
    // False when nothing was written.
    bool SaveToProfile();
    // The snapshot: current := the configuration's value of each option (missing keys read 0).
    void ReadCurrentValues();
    // Writes the defaults (true) or the snapshot (false) into the configuration.
    void WriteValues(bool defaults);
    void ApplyDefaults() { WriteValues(true); }
    void RestoreValues() { WriteValues(false); }
    // Index of the first option with that control name (byte compare); -1 when none.
    int FindByGuiName(const char* guiName) const;
    // Unless "nosound": a device whose kind differs from "system/sound" (true: software) is replaced,
    // the music stopped and restarted on the new one when it opens. Then the music volume follows
    // "options/multimedia/music_volume" when it changed, and the sound groups 8, 4 and 2 take
    // "fx_volume", "speech_volume" and "iface_volume". Either engine may be null.
    void ApplyMultimedia(NewSoundEngine* sound, MusicEngine* music);
    void Clear();

    SubOption& GetEntry(int index) { return Records()[std::size_t(index)]; }   // no range check
};
