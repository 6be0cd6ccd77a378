#pragma once

// The configuration tree: named structs holding typed keys (text, number, flag, number arrays) and
// further structs, addressed by '/'-separated paths such as "system/true_color". The engine
// application owns the root for the whole run; it is filled from "config.cfg", the command line and
// later the player's options file, and every subsystem reads its settings through getters that
// create a missing key with the caller's default.
//
// A struct owns its keys and sub-structs; a sub-struct points back to its parent. Failures are
// return values: null, 0, false, "#undef" or -1 as each operation says. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace olk { class CVirtualFileSystem; }
class Loader;
class MDSOutStream;
class MemoryUsageReport;
class ConfigFile;

// One key of a struct. A key is identified by name and type together.
struct ConfigKey
{
    std::string name;
    int type = 0;             // ConfigFile::KeyType
    int count = 1;            // array elements for AFLOAT and AINT, else 1
    int mode = -1;            // storage mode: group bits, -1 for no group, 0 never saved
    std::string text;         // STRING
    float floatValue = 0.0f;  // FLOAT
    bool boolValue = false;   // BOOL
    int intValue = 0;         // INT
    std::vector<float> floats;                // AFLOAT
    std::vector<int> ints;                    // AINT
    std::unique_ptr<ConfigFile> child;        // STRUCT
};

class ConfigFile
{
public:
    enum KeyType : int
    {
        TYPE_STRING = 1, TYPE_FLOAT = 2, TYPE_AFLOAT = 3, TYPE_BOOL = 4, TYPE_INT = 5, TYPE_AINT = 6,
        TYPE_STRUCT = 7
    };
    static constexpr int MAX_PATH_TEXT = 1023;      // longer paths are cut
    static constexpr int MAX_COMMAND_TEXT = 4095;   // longer command strings are cut
    static constexpr int MAX_ARGUMENTS = 99;        // further arguments are dropped
    static constexpr int MAX_ASSIGNMENT_PART = 255; // path, name and value of an assignment
    static constexpr int MAX_DEPTH = 128;           // nesting of structs read from a file

    ConfigFile();
    ~ConfigFile();   // saves to the file name when auto-save is on, then clears
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // Tree, files and flags.
    ConfigFile* GetStruct(const char* path, bool create);   // null when missing and not created
    int Load(olk::CVirtualFileSystem* fs, const char* fileName, int groupMask, bool autoSave);
    int LoadAnyRoot(olk::CVirtualFileSystem* fs, const char* fileName, int groupMask);
    int Read(Loader& loader, int groupMask);     // 0, or -1 at a line it cannot read
    int Write(MDSOutStream& stream);
    int Save(olk::CVirtualFileSystem* fs);       // -1 without a file name or when it can't be made
    void Clear();
    void SetName(const char* name);
    void SetFileName(const char* fileName);
    int SetSaveMask(int mask, bool recursive);   // the previous mask
    void SetWriteInline(bool on, bool recursive);
    void SetDefaultMode(int mode);
    bool SetNoSave(bool noSave);                 // the new saved flag
    void SetNoAutoSave(bool noAutoSave);
    void ReportMemory(MemoryUsageReport& report) const;

    const char* GetName() const { return m_name.c_str(); }
    const char* GetFileName() const { return m_fileName.c_str(); }
    ConfigFile* GetParent() const { return m_parent; }
    bool IsSaved() const { return m_saved; }
    bool IsAutoSave() const { return m_autoSave; }
    bool IsLoadAnyway() const { return m_loadAnyway; }
    // A struct marked so is read from a file with its keys even where the configuration lacks them.
    void SetLoadAnyway(bool on) { m_loadAnyway = on; }
    int GetSaveMask() const { return m_saveMask; }
    int GetDefaultMode() const { return m_defaultMode; }
    int GetKeyCount() const { return int(m_entries.size()); }
    const ConfigKey* GetKey(int index) const;   // in insertion order; null out of range

    // Probes: the key's type, or 0; type 0 matches any type.
    int HasKey(const char* path, int type);
    int FindKeyType(const char* path, int type);
    bool HasString(const char* path);
    bool HasFloat(const char* path);
    bool HasBool(const char* path);
    bool HasInt(const char* path);

    // Getters without default create nothing and return 0, false, 0.0 or null when missing.
    // The bool getters read an INT key of the name that holds 1 or 0 as the flag when no BOOL key
    // exists, so that a flag given as 1 or 0 works; the getters with default then create the BOOL
    // key with that value. Other numbers do not count.
    int GetInt(const char* path);
    bool GetBool(const char* path);
    float GetFloat(const char* path);
    const char* GetString(const char* path);
    // The struct form of GetString: a name inside a struct path (C++ cannot tell it from the
    // form with a default text by its arguments).
    const char* GetStringIn(const char* structPath, const char* name);

    // Getters with default create the missing key and structs with the default value.
    int GetInt(const char* path, int defaultValue);
    int GetInt(const char* structPath, const char* name, int defaultValue);
    bool GetBool(const char* path, bool defaultValue);
    bool GetBool(const char* structPath, const char* name, bool defaultValue);
    float GetFloat(const char* path, float defaultValue);
    const char* GetString(const char* path, const char* defaultText);

    // Updaters change an existing key only.
    int UpdateInt(const char* path, int value);
    bool UpdateBool(const char* path, bool value);
    float UpdateFloat(const char* path, float value);
    const char* UpdateString(const char* path, const char* text);   // "#undef" when missing
    const char* UpdateString(const char* structPath, const char* name, const char* text);

    // Setters create the key and its structs when missing; a mode other than -1 replaces the
    // key's storage mode.
    int SetInt(const char* path, int value, int mode = -1);
    void SetInt(const char* structPath, const char* name, int value, int mode);
    bool SetBool(const char* path, bool value, int mode = -1);
    float SetFloat(const char* path, float value, int mode = -1);
    const char* SetString(const char* path, const char* text, int mode = -1);
    const char* SetString(const char* structPath, const char* name, const char* text, int mode);
    const float* SetFloatArray(const char* path, const float* data, int count, int mode = -1);
    const int* SetIntArray(const char* path, const int* data, int count, int mode = -1);

    int GetStorageMode(const char* path, int type);            // 0 when missing
    int SetStorageMode(const char* path, int type, int mode);  // previous mode, -1 when missing

    // Command line: 1 when a "--config-file" was loaded, 0 otherwise, -1 without arguments.
    int ParseCommandString(const char* text);
    int ParseCommandLine(int argumentCount, const char* const* arguments);
    // An assignment's value is typed by ClassifyValue; a 1 or 0 also sets an existing BOOL key of
    // the name.
    int ParseAssignment(const char* text);   // 0, or -1 without '='

    // The typed value of an assignment's value text.
    struct Value
    {
        int type = 0;
        std::string text;
        float floatValue = 0.0f;
        bool boolValue = false;
        int intValue = 0;
    };
    static Value ClassifyValue(const char* text);

    // Set by the profile-options loader before it lays an options file over the tree: an existing
    // key then takes a file's value only when its storage mode equals the file's group.
    bool m_keepFileGroups = false;

private:
    int Depth() const;   // number of parents
    ConfigKey* FindKey(const std::string& name, int type);
    ConfigKey* AddKey(const std::string& name, int type, int mode);
    ConfigFile* ResolveStruct(const char* path, bool create, std::string& keyName);
    ConfigKey* Lookup(const char* path, int type);                      // never creates
    ConfigKey* LookupOrAdd(const char* path, int type, int mode, bool& created);
    ConfigKey* LookupOrAddIn(const char* structPath, const char* name, int type, int mode,
                             bool& created);
    void ApplyLine(const std::string& name, int type, int group, const ConfigKey& value);
    // The typed getters: T is int, bool, float or const char* (see KeyValue in the .cpp).
    template <typename T> T GetValue(const char* path);                      // T() when missing
    template <typename T> T GetValue(const char* path, T defaultValue);      // creates when missing
    template <typename T> T GetValueIn(const char* structPath, const char* name, T defaultValue);
    template <typename T> T UpdateValue(const char* path, T value, T missingValue);

    std::vector<std::unique_ptr<ConfigKey>> m_entries;
    std::string m_fileName;
    std::string m_name = "root";
    bool m_saved = true;
    bool m_autoSave = true;
    int m_saveMask = -1;
    int m_defaultMode = -1;
    bool m_loadAnyway = false;
    ConfigFile* m_parent = nullptr;
    bool m_writeInline = false;
};
