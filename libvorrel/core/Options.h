#pragma once

// Storage modes of configuration keys and typed options mirroring program variables (the log switches
// of LogTypes are such a group). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ConfigFile;

// Group bits of a configuration key; -1 is "no group" and matches every mask.
enum OptionStorageMode : int
{
    ommNoSave = 0,       // never written
    ommApp = 1,          // application setting
    ommAppPers = 3,      // kept in the player's options file (bit value 2)
    ommSystem = 4,
    ommSystemPers = 12   // system setting that persists (bit value 8)
};

// One typed option: the program variable it mirrors (not owned), its default and the value last
// exchanged with a configuration tree.
struct OptionRecord
{
    enum Type : int { TYPE_BOOL = 0, TYPE_INT = 1, TYPE_INT_ARRAY = 2, TYPE_FLOAT = 3,
                      TYPE_FLOAT_ARRAY = 4, TYPE_STRING = 5 };

    int type = TYPE_BOOL;
    int mode = ommNoSave;
    std::string name;
    std::string structPath;                 // empty for a key of the group's own struct
    void* variable = nullptr;
    std::unique_ptr<bool> defaultBool;      // the default of a bool option
    std::unique_ptr<bool> lastBool;         // the value last exchanged
    int count = 0;                          // elements of the array types
    bool load = false;
    bool save = false;
};

// A group of typed options. This system only ever adds bool options to a group without a tree.
class Options
{
public:
    Options(ConfigFile* config, int mode) : m_config(config), m_mode(mode) {}

    // The variable receives the default at once. The tree and the replace flag are kept for the
    // exchange with a tree, which no group of this system performs.
    OptionRecord* AddBoolOption(ConfigFile* config, int mode, const char* name, bool defaultValue,
                                bool* variable, const char* structPath, bool load, bool save,
                                bool replace);

    int GetCount() const { return int(m_records.size()); }
    const OptionRecord* GetRecord(int index) const;   // null out of range
    ConfigFile* GetConfig() const { return m_config; }
    int GetMode() const { return m_mode; }

private:
    ConfigFile* m_config;   // not owned; may be null
    int m_mode;
    std::vector<std::unique_ptr<OptionRecord>> m_records;
};
