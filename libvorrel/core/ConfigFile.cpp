/*
 * Keeps settings as a tree: each node holds typed keys in insertion order, and a key of struct
 * type owns a child node of the same class. Paths with slashes are resolved node by node, after
 * which a key is found by name and type together, so one name may exist once per type. Getters
 * with a default and the setters create what is missing, while probes, plain getters and updaters
 * leave the tree's shape alone. Text files are read and written recursively, one STRUCT block per
 * node, with a mode number on each key deciding which lines are saved or accepted. Command line
 * assignments end up as ordinary keys in the same tree.
 */
#include "libvorrel/core/ConfigFile.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/TextNumbers.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// Numbering starts at 1, so that 0 can mean "no such keyword" in the two conversions below.
enum ConfigKeyword
{
    kwStruct = 1, kwEndOfStruct, kwLoadAnyway, kwString, kwBool, kwFloat, kwInt, kwAFloat, kwAInt,
    kwKey, kwGKey
};

// One table for every reader and writer of configuration files; the use counts are shared.
KeywordTable& Keywords()
{
    // Built on the first call, so it is ready even when a configuration is used while other static
    // objects are still being constructed.
    static KeywordTable table{
        {kwStruct, "STRUCT"}, {kwEndOfStruct, "END_OF_STRUCT"}, {kwLoadAnyway, "LOAD_ANYWAY"},
        {kwString, "STRING"}, {kwBool, "BOOL"}, {kwFloat, "FLOAT"}, {kwInt, "INT"},
        {kwAFloat, "AFLOAT"}, {kwAInt, "AINT"}, {kwKey, "KEY"}, {kwGKey, "GKEY"}};
    return table;
}

// Gives 0 for a word that names no value type, STRUCT included; Read then drops the line's value.
int TypeOfKeyword(int keyword)
{
    switch (keyword) {
    case kwString: return ConfigFile::TYPE_STRING;
    case kwBool: return ConfigFile::TYPE_BOOL;
    case kwFloat: return ConfigFile::TYPE_FLOAT;
    case kwInt: return ConfigFile::TYPE_INT;
    case kwAFloat: return ConfigFile::TYPE_AFLOAT;
    case kwAInt: return ConfigFile::TYPE_AINT;
    default: return 0;
    }
}

// The reverse of TypeOfKeyword. A struct type would give 0, but Write deals with struct entries
// before it asks.
int KeywordOfType(int type)
{
    switch (type) {
    case ConfigFile::TYPE_STRING: return kwString;
    case ConfigFile::TYPE_BOOL: return kwBool;
    case ConfigFile::TYPE_FLOAT: return kwFloat;
    case ConfigFile::TYPE_INT: return kwInt;
    case ConfigFile::TYPE_AFLOAT: return kwAFloat;
    case ConfigFile::TYPE_AINT: return kwAInt;
    default: return 0;
    }
}

// Paths are handled in buffers of 1,024 bytes: longer ones are cut.
std::string PathText(const char* path)
{
    if (!path)
        return std::string();
    return std::string(path, std::min(std::strlen(path), size_t(ConfigFile::MAX_PATH_TEXT)));
}

// Counts the places where a component starts, a character other than a slash at the front or after
// a slash, so "a//b/" gives 2. This agrees with GetStruct, which skips empty components, and lets
// Read know the depth before any node is made.
int CountComponents(const std::string& path)
{
    int count = 0;
    for (size_t i = 0; i < path.size(); ++i)
        count += path[i] != '/' && (i == 0 || path[i - 1] == '/');
    return count;
}

// Makes an own copy, so the text no longer depends on the loader's next read; a null token becomes
// empty text.
std::string TokenText(const char* token)
{
    return token ? std::string(token) : std::string();
}

// Names of files given on the command line stay inside the folder of the file system.
bool IsContainedPath(const char* path)
{
    if (!path || !path[0] || path[0] == '/' || path[0] == '\\')
        return false;
    // A colon is refused anywhere, which covers drive letters such as "C:name" that have no
    // leading slash.
    if (std::strchr(path, ':'))
        return false;
    // The scan treats the terminator like a slash, so the last component is checked too. "a/../b"
    // fails at its second slash, while "..a" passes because only a component of exactly two dots
    // is refused.
    const char* component = path;
    for (const char* p = path;; ++p) {
        if (*p == 0 || *p == '/' || *p == '\\') {
            if (p - component == 2 && component[0] == '.' && component[1] == '.')
                return false;
            if (*p == 0)
                return true;
            component = p + 1;
        }
    }
}

// Tests whether value is a beginning of word, not the other way round, and word must be in upper
// case. "t" and "Tru" match "TRUE", "TRUEX" does not, and an empty value matches every word.
bool IsPrefixNoCase(const std::string& value, const char* word)
{
    size_t n = std::strlen(word);
    if (value.size() > n)
        return false;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != word[i])
            return false;
    }
    return true;
}

// Text that begins with whitespace gives an empty word, since nothing is skipped at the front.
std::string FirstWord(const std::string& text)
{
    size_t end = text.find_first_of(" \t\r\n\v\f");
    return end == std::string::npos ? text : text.substr(0, end);
}

}   // namespace

ConfigFile::ConfigFile() = default;

ConfigFile::~ConfigFile()
{
    // Saving comes before Clear because Write walks the entries. It needs both the auto save flag
    // and a file name.
    if (m_autoSave && !m_fileName.empty())
        Save(olk::g_vfs);
    Clear();
}

// ---- keys and paths ------------------------------------------------------------------------

int ConfigFile::Depth() const
{
    // The root has depth 0; Read adds the components of a new struct name to this before it goes
    // deeper.
    int depth = 0;
    for (const ConfigFile* p = m_parent; p; p = p->m_parent)
        ++depth;
    return depth;
}

const ConfigKey* ConfigFile::GetKey(int index) const
{
    if (index < 0 || index >= int(m_entries.size()))
        return nullptr;
    return m_entries[size_t(index)].get();
}

// Type 0 accepts a key of any type and then returns the first one added. The search is linear and
// case sensitive.
ConfigKey* ConfigFile::FindKey(const std::string& name, int type)
{
    for (const std::unique_ptr<ConfigKey>& key : m_entries)
        if ((type == 0 || key->type == type) && key->name == name)
            return key.get();
    return nullptr;
}

// Does not look for duplicates: callers search first. The returned pointer stays good while more
// keys are added, because the vector holds owning pointers and only those move when it grows.
ConfigKey* ConfigFile::AddKey(const std::string& name, int type, int mode)
{
    auto key = std::make_unique<ConfigKey>();
    key->name = name;
    key->type = type;
    key->mode = mode == -1 ? m_defaultMode : mode;
    m_entries.push_back(std::move(key));
    return m_entries.back().get();
}

// Walks down from this node, not from the root, even when the path starts with a slash. Empty
// components are skipped, so "a//b" equals "a/b", and a null or empty path gives this node. Null
// is returned only when create is false and a component is missing.
ConfigFile* ConfigFile::GetStruct(const char* path, bool create)
{
    std::string text = PathText(path);
    ConfigFile* current = this;
    size_t start = 0;
    while (start < text.size()) {
        size_t slash = text.find('/', start);
        if (slash == std::string::npos)
            slash = text.size();
        if (slash > start) {
            std::string component = text.substr(start, slash - start);
            ConfigKey* key = current->FindKey(component, TYPE_STRUCT);
            if (!key) {
                if (!create)
                    return nullptr;
                key = current->AddKey(component, TYPE_STRUCT, current->m_defaultMode);
                // The child is attached before the walk goes on, because the next step enters it.
                // Its name is needed for the END_OF_STRUCT check and its parent link for Depth.
                key->child = std::make_unique<ConfigFile>();
                key->child->m_name = component;
                key->child->m_parent = current;
            }
            current = key->child.get();
        }
        start = slash + 1;
    }
    return current;
}

// Splits at the last slash: "a/b/c" gives the struct "a/b" and the key name "c". Without a slash
// the key belongs to this node, and a trailing slash leaves an empty key name.
ConfigFile* ConfigFile::ResolveStruct(const char* path, bool create, std::string& keyName)
{
    std::string text = PathText(path);
    size_t slash = text.rfind('/');
    if (slash == std::string::npos) {
        keyName = text;
        return this;
    }
    keyName = text.substr(slash + 1);
    return GetStruct(text.substr(0, slash).c_str(), create);
}

// Null stands both for a missing struct and for a missing key; nothing is created on the way.
ConfigKey* ConfigFile::Lookup(const char* path, int type)
{
    std::string name;
    ConfigFile* owner = ResolveStruct(path, false, name);
    return owner ? owner->FindKey(name, type) : nullptr;
}

// Finds or makes the key and tells through created which it was. Mode -1 means "no wish": a new
// key takes the owner's default mode and an existing one keeps its own, so getters can come
// through here without changing how a key is saved.
ConfigKey* ConfigFile::LookupOrAdd(const char* path, int type, int mode, bool& created)
{
    std::string name;
    ConfigFile* owner = ResolveStruct(path, true, name);
    ConfigKey* key = owner->FindKey(name, type);
    created = !key;
    if (!key)
        key = owner->AddKey(name, type, mode);
    else if (mode != -1)
        key->mode = mode;
    return key;
}

// Like LookupOrAdd, but name is taken whole, so a slash in it is part of the key's name and does
// not lead into another struct.
ConfigKey* ConfigFile::LookupOrAddIn(const char* structPath, const char* name, int type, int mode,
                                     bool& created)
{
    ConfigFile* owner = GetStruct(structPath, true);
    std::string keyName = PathText(name);
    ConfigKey* key = owner->FindKey(keyName, type);
    created = !key;
    if (!key)
        key = owner->AddKey(keyName, type, mode);
    else if (mode != -1)
        key->mode = mode;
    return key;
}

// ---- flags ---------------------------------------------------------------------------------

void ConfigFile::Clear()
{
    // Children are unhooked first: their destructors may save them but never reach back up.
    for (const std::unique_ptr<ConfigKey>& key : m_entries)
        if (key->child)
            key->child->m_parent = nullptr;
    // The entries move to a local vector first, so this node is already empty while the children
    // are being destroyed and perhaps saved.
    std::vector<std::unique_ptr<ConfigKey>> entries;
    entries.swap(m_entries);
    entries.clear();
}

void ConfigFile::SetName(const char* name)
{
    m_name = name ? name : "";
}

void ConfigFile::SetFileName(const char* fileName)
{
    m_fileName = fileName ? fileName : "";
}

// The returned value is this node's earlier mask only; masks of children that differed are lost in
// a recursive call. Structs created later are not reached.
int ConfigFile::SetSaveMask(int mask, bool recursive)
{
    int previous = m_saveMask;
    m_saveMask = mask;
    if (recursive)
        for (const std::unique_ptr<ConfigKey>& key : m_entries)
            if (key->child)
                key->child->SetSaveMask(mask, true);
    return previous;
}

// When on, Write puts children that have a file name of their own into the parent's stream instead
// of into their files.
void ConfigFile::SetWriteInline(bool on, bool recursive)
{
    m_writeInline = on;
    if (recursive)
        for (const std::unique_ptr<ConfigKey>& key : m_entries)
            if (key->child)
                key->child->SetWriteInline(on, true);
}

// Always goes through the whole subtree. Keys without a group are retagged and the others stay:
// with keys of mode -1 and 2, a new default of 4 leaves 4 and 2.
void ConfigFile::SetDefaultMode(int mode)
{
    m_defaultMode = mode;
    for (const std::unique_ptr<ConfigKey>& key : m_entries) {
        if (key->child)
            key->child->SetDefaultMode(mode);
        else if (key->mode == -1)
            key->mode = mode;
    }
}

// The result is the new saved flag, the opposite of the argument. Write consults the flag for
// struct entries only; a node's plain keys are still written when it is written itself.
bool ConfigFile::SetNoSave(bool noSave)
{
    m_saved = !noSave;
    return m_saved;
}

void ConfigFile::SetNoAutoSave(bool noAutoSave)
{
    m_autoSave = !noAutoSave;
}

void ConfigFile::ReportMemory(MemoryUsageReport& report) const
{
    // Counts this node alone: children, string contents and array elements are not in the sum.
    size_t bytes = sizeof(ConfigFile) + m_entries.size() * sizeof(ConfigKey);
    if (!m_name.empty())
        bytes += m_name.size() + 1;
    if (!m_fileName.empty())
        bytes += m_fileName.size() + 1;
    report.Add(uint32_t(bytes), "ConfigFile");
}

// ---- probes and getters --------------------------------------------------------------------

int ConfigFile::HasKey(const char* path, int type)
{
    // With type 0 this tells which type a name has, as the type number itself is returned; 0 means
    // not found.
    ConfigKey* key = Lookup(path, type);
    return key ? key->type : 0;
}

int ConfigFile::FindKeyType(const char* path, int type)
{
    return HasKey(path, type);
}

bool ConfigFile::HasString(const char* path) { return Lookup(path, TYPE_STRING) != nullptr; }
bool ConfigFile::HasFloat(const char* path) { return Lookup(path, TYPE_FLOAT) != nullptr; }
bool ConfigFile::HasBool(const char* path) { return Lookup(path, TYPE_BOOL) != nullptr; }
bool ConfigFile::HasInt(const char* path) { return Lookup(path, TYPE_INT) != nullptr; }

namespace {

// Where a key of each getter's type keeps its value, and the type number it has in the tree.
template <typename T> struct KeyValue;
template <> struct KeyValue<int>
{
    static constexpr int TYPE = ConfigFile::TYPE_INT;
    static int Read(const ConfigKey& key) { return key.intValue; }
    static void Write(ConfigKey& key, int value) { key.intValue = value; }
};
template <> struct KeyValue<bool>
{
    static constexpr int TYPE = ConfigFile::TYPE_BOOL;
    static bool Read(const ConfigKey& key) { return key.boolValue; }
    static void Write(ConfigKey& key, bool value) { key.boolValue = value; }
};
template <> struct KeyValue<float>
{
    static constexpr int TYPE = ConfigFile::TYPE_FLOAT;
    static float Read(const ConfigKey& key) { return key.floatValue; }
    static void Write(ConfigKey& key, float value) { key.floatValue = value; }
};
// Null is stored as empty text. The pointer read back refers to the key's own text, so it holds
// only until that text is changed or the key goes away.
template <> struct KeyValue<const char*>
{
    static constexpr int TYPE = ConfigFile::TYPE_STRING;
    static const char* Read(const ConfigKey& key) { return key.text.c_str(); }
    static void Write(ConfigKey& key, const char* value) { key.text = value ? value : ""; }
};

} // namespace

namespace {

// A flag given as a number ("--option nosound=1", or an INT line of a file) is stored as an INT
// key. A bool getter that finds no BOOL key of the name reads such an INT key as the flag when it
// holds 1 or 0; any other number is no flag and does not count. The getters with default create
// the BOOL key with that value.
bool IsFlagNumber(const ConfigKey* key)
{
    // Null counts as no flag, so callers can pass a lookup result straight in.
    return key && (key->intValue == 0 || key->intValue == 1);
}

} // namespace

template <typename T>
T ConfigFile::GetValue(const char* path)
{
    // Creates nothing. A missing key gives the type's zero value, which for strings is null and
    // not empty text.
    ConfigKey* key = Lookup(path, KeyValue<T>::TYPE);
    if constexpr (std::is_same_v<T, bool>) {
        if (!key) {
            const ConfigKey* number = Lookup(path, TYPE_INT);
            return IsFlagNumber(number) && number->intValue == 1;
        }
    }
    return key ? KeyValue<T>::Read(*key) : T();
}

template <typename T>
T ConfigFile::GetValue(const char* path, T defaultValue)
{
    // With an INT key "nosound" of 1 and a default of false, the default turns to true here and
    // the BOOL key is then created as true, so later calls find that key directly. An INT key of 5
    // leaves the default alone, and an existing BOOL key settles the matter first.
    if constexpr (std::is_same_v<T, bool>) {
        if (!Lookup(path, TYPE_BOOL))
            if (const ConfigKey* number = Lookup(path, TYPE_INT); IsFlagNumber(number))
                defaultValue = number->intValue == 1;
    }
    bool created;
    ConfigKey* key = LookupOrAdd(path, KeyValue<T>::TYPE, -1, created);
    // The default is written only into a new key; a value that was loaded or set earlier is what
    // the caller gets.
    if (created)
        KeyValue<T>::Write(*key, defaultValue);
    return KeyValue<T>::Read(*key);
}

template <typename T>
T ConfigFile::GetValueIn(const char* structPath, const char* name, T defaultValue)
{
    if constexpr (std::is_same_v<T, bool>) {
        // Looks without creating, so owner may be null here; LookupOrAddIn below then makes the
        // struct.
        ConfigFile* owner = GetStruct(structPath, false);
        const std::string keyName = PathText(name);
        if (owner && !owner->FindKey(keyName, TYPE_BOOL))
            if (const ConfigKey* number = owner->FindKey(keyName, TYPE_INT); IsFlagNumber(number))
                defaultValue = number->intValue == 1;
    }
    bool created;
    ConfigKey* key = LookupOrAddIn(structPath, name, KeyValue<T>::TYPE, -1, created);
    if (created)
        KeyValue<T>::Write(*key, defaultValue);
    return KeyValue<T>::Read(*key);
}

int ConfigFile::GetInt(const char* path) { return GetValue<int>(path); }
bool ConfigFile::GetBool(const char* path) { return GetValue<bool>(path); }
float ConfigFile::GetFloat(const char* path) { return GetValue<float>(path); }
const char* ConfigFile::GetString(const char* path) { return GetValue<const char*>(path); }

const char* ConfigFile::GetStringIn(const char* structPath, const char* name)
{
    // Unlike the getters with a default this creates nothing, and null tells that the struct or
    // the key is missing.
    ConfigFile* owner = GetStruct(structPath, false);
    if (!owner)
        return nullptr;
    ConfigKey* key = owner->FindKey(PathText(name), TYPE_STRING);
    return key ? key->text.c_str() : nullptr;
}

int ConfigFile::GetInt(const char* path, int defaultValue) { return GetValue(path, defaultValue); }
bool ConfigFile::GetBool(const char* path, bool defaultValue) { return GetValue(path, defaultValue); }
float ConfigFile::GetFloat(const char* path, float defaultValue) { return GetValue(path, defaultValue); }
const char* ConfigFile::GetString(const char* path, const char* defaultText) { return GetValue(path, defaultText); }

int ConfigFile::GetInt(const char* structPath, const char* name, int defaultValue)
{
    return GetValueIn(structPath, name, defaultValue);
}

bool ConfigFile::GetBool(const char* structPath, const char* name, bool defaultValue)
{
    return GetValueIn(structPath, name, defaultValue);
}

// ---- updaters and setters ------------------------------------------------------------------

template <typename T>
T ConfigFile::UpdateValue(const char* path, T value, T missingValue)
{
    // Changes a key only when it exists and leaves its mode alone. The missing value can equal a
    // stored one: UpdateInt answers 0 both for a missing key and after storing 0.
    ConfigKey* key = Lookup(path, KeyValue<T>::TYPE);
    if (!key)
        return missingValue;
    KeyValue<T>::Write(*key, value);
    return KeyValue<T>::Read(*key);
}

int ConfigFile::UpdateInt(const char* path, int value) { return UpdateValue(path, value, 0); }
bool ConfigFile::UpdateBool(const char* path, bool value) { return UpdateValue(path, value, false); }
float ConfigFile::UpdateFloat(const char* path, float value) { return UpdateValue(path, value, 0.0f); }

// "#undef" is the sign that no such key exists; otherwise the result points at the stored text.
const char* ConfigFile::UpdateString(const char* path, const char* text)
{
    return UpdateValue<const char*>(path, text, "#undef");
}

const char* ConfigFile::UpdateString(const char* structPath, const char* name, const char* text)
{
    ConfigFile* owner = GetStruct(structPath, false);
    ConfigKey* key = owner ? owner->FindKey(PathText(name), TYPE_STRING) : nullptr;
    if (!key)
        return "#undef";
    key->text = text ? text : "";
    return key->text.c_str();
}

// Here and in the other setters missing structs on the path are created, and an existing key
// changes its mode only when one other than -1 is passed.
int ConfigFile::SetInt(const char* path, int value, int mode)
{
    bool created;
    ConfigKey* key = LookupOrAdd(path, TYPE_INT, mode, created);
    key->intValue = value;
    return key->intValue;
}

void ConfigFile::SetInt(const char* structPath, const char* name, int value, int mode)
{
    bool created;
    LookupOrAddIn(structPath, name, TYPE_INT, mode, created)->intValue = value;
}

bool ConfigFile::SetBool(const char* path, bool value, int mode)
{
    bool created;
    ConfigKey* key = LookupOrAdd(path, TYPE_BOOL, mode, created);
    key->boolValue = value;
    return key->boolValue;
}

float ConfigFile::SetFloat(const char* path, float value, int mode)
{
    bool created;
    ConfigKey* key = LookupOrAdd(path, TYPE_FLOAT, mode, created);
    key->floatValue = value;
    return key->floatValue;
}

const char* ConfigFile::SetString(const char* path, const char* text, int mode)
{
    bool created;
    ConfigKey* key = LookupOrAdd(path, TYPE_STRING, mode, created);
    key->text = text ? text : "";
    // A newly created key hands back the caller's own pointer, an existing one the stored text, so
    // the result's lifetime depends on which case applied.
    return created && text ? text : key->text.c_str();
}

const char* ConfigFile::SetString(const char* structPath, const char* name, const char* text,
                                  int mode)
{
    bool created;
    ConfigKey* key = LookupOrAddIn(structPath, name, TYPE_STRING, mode, created);
    key->text = text ? text : "";
    return created && text ? text : key->text.c_str();
}

const float* ConfigFile::SetFloatArray(const char* path, const float* data, int count, int mode)
{
    // A null pointer or a negative count stores an empty array. With count at 0 the range below is
    // empty even for null.
    if (!data || count < 0)
        count = 0;
    bool created;
    ConfigKey* key = LookupOrAdd(path, TYPE_AFLOAT, mode, created);
    key->floats.assign(data, data + count);
    key->count = count;
    // As in SetString, the caller's data comes back when the key is new and the stored array when
    // it was there before.
    return created ? data : key->floats.data();
}

const int* ConfigFile::SetIntArray(const char* path, const int* data, int count, int mode)
{
    if (!data || count < 0)
        count = 0;
    bool created;
    ConfigKey* key = LookupOrAdd(path, TYPE_AINT, mode, created);
    key->ints.assign(data, data + count);
    key->count = count;
    return created ? data : key->ints.data();
}

// Answers 0 for a missing key. A key without a group has mode -1, so the two can be told apart.
int ConfigFile::GetStorageMode(const char* path, int type)
{
    ConfigKey* key = Lookup(path, type);
    return key ? key->mode : 0;
}

// Here -1 is the answer for a missing key, and also the previous mode of a key that had no group.
int ConfigFile::SetStorageMode(const char* path, int type, int mode)
{
    ConfigKey* key = Lookup(path, type);
    if (!key)
        return -1;
    int previous = key->mode;
    key->mode = mode;
    return previous;
}

// ---- files ---------------------------------------------------------------------------------

int ConfigFile::Write(MDSOutStream& stream)
{
    KeywordTable& keywords = Keywords();
    stream.SetKeywordTable(keywords);
    stream.WriteHeader("CFG_FILE");
    stream.WriteKeyword(kwStruct);
    stream.WriteString(m_name.c_str());
    stream.NewLine();
    stream.AddIndent(4);
    if (m_loadAnyway) {
        stream.WriteKeyword(kwLoadAnyway);
        stream.NewLine();
    }
    for (const std::unique_ptr<ConfigKey>& key : m_entries) {
        if (key->type == TYPE_STRUCT) {
            ConfigFile* child = key->child.get();
            // Structs without entries leave no trace in the file. Either this node's or the
            // child's cleared saved flag keeps the child out, whether inline or in its own file.
            if (!m_saved || !child || !child->m_saved || child->m_entries.empty())
                continue;
            // A child with its own file is written there, whatever its auto save flag says, and
            // this stream then gets no line about it.
            if (m_writeInline || child->m_fileName.empty())
                child->Write(stream);
            else
                child->Save(olk::g_vfs);
            stream.SetKeywordTable(keywords);
            continue;
        }
        // The mode is tested as a set of bits: mode 2 is dropped under mask 5 and kept under mask
        // 3. Mode -1 has all bits set and passes every mask but 0.
        if ((key->mode & m_saveMask) == 0)
            continue;
        // Read turns a plain KEY back into mode -1, so the group number needs writing only in the
        // other case.
        if (key->mode == -1) {
            stream.WriteKeyword(kwKey);
        } else {
            stream.WriteKeyword(kwGKey);
            stream.WriteInt(key->mode);
        }
        stream.WriteString(key->name.c_str());
        stream.WriteKeyword(KeywordOfType(key->type));
        switch (key->type) {
        case TYPE_STRING: stream.WriteString(key->text.c_str()); break;
        case TYPE_FLOAT: stream.WriteFloat(key->floatValue); break;
        case TYPE_BOOL: stream.WriteBool(key->boolValue); break;
        case TYPE_INT: stream.WriteInt(key->intValue); break;
        case TYPE_AFLOAT:
            // The count goes first, because Read sizes its array from it before it reads the
            // elements.
            stream.WriteInt(int(key->floats.size()));
            stream.WriteFloats(key->floats.data(), int(key->floats.size()));
            break;
        case TYPE_AINT:
            stream.WriteInt(int(key->ints.size()));
            stream.WriteInts(key->ints.data(), int(key->ints.size()));
            break;
        default: break;
        }
        stream.NewLine();
    }
    stream.AddIndent(-4);
    // The name is repeated at the end and Read compares it with the node's name, so both must come
    // from the same m_name.
    stream.WriteKeyword(kwEndOfStruct);
    stream.WriteString(m_name.c_str());
    stream.NewLine();
    return 0;
}

// Returns -1 when the node has no file name or the stream cannot be made. The saved flag is not
// consulted for the node itself.
int ConfigFile::Save(olk::CVirtualFileSystem* fs)
{
    if (m_fileName.empty())
        return -1;
    std::unique_ptr<MDSOutStream> stream(CreateMDSOutStream(fs, m_fileName.c_str(), false, false));
    if (!stream)
        return -1;
    return Write(*stream);
}

// Stores one parsed line. Normally an existing key takes the value and keeps its mode. With
// m_keepFileGroups it takes the value only if its mode equals the line's group, and its mode
// becomes that group in either case: a key of mode 1 meeting a line of group 2 keeps its value and
// ends with mode 2.
void ConfigFile::ApplyLine(const std::string& name, int type, int group, const ConfigKey& value)
{
    ConfigKey* key = FindKey(name, type);
    bool takeValue = true;
    if (!key) {
        key = AddKey(name, type, -1);
        // Overrides the default mode that AddKey filled in, so a key born from a file has exactly
        // the file's group, -1 included.
        key->mode = group;
    } else if (m_keepFileGroups) {
        takeValue = key->mode == group;
        key->mode = group;
    }
    if (!takeValue)
        return;
    switch (type) {
    case TYPE_STRING: key->text = value.text; break;
    case TYPE_FLOAT: key->floatValue = value.floatValue; break;
    case TYPE_BOOL: key->boolValue = value.boolValue; break;
    case TYPE_INT: key->intValue = value.intValue; break;
    case TYPE_AFLOAT:
        key->floats = value.floats;
        key->count = int(key->floats.size());
        break;
    case TYPE_AINT:
        key->ints = value.ints;
        key->count = int(key->ints.size());
        break;
    default: break;
    }
}

int ConfigFile::Read(Loader& loader, int groupMask)
{
    // Expects that the word STRUCT and the name have already been consumed, by the loaders below
    // or by the enclosing call. Returns 0 at the matching END_OF_STRUCT or when the text ends
    // without one, and -1 on a line it cannot accept.
    KeywordTable& keywords = Keywords();
    loader.SetKeywordTable(keywords);
    for (;;) {
        if (loader.Eof())
            return 0;
        int keyword = loader.ReadKeyword();
        if (keyword < 0 && loader.TokenBuffer()[0] == 0)
            continue;   // an empty token, or only whitespace was left
        if (keyword == kwStruct) {
            std::string name = PathText(loader.ReadToken());
            // Nesting from a file is bounded, so that a hostile file cannot exhaust the stack.
            int components = CountComponents(name);
            // Checked before GetStruct, so a path that goes too deep creates no nodes. At depth 2
            // the name "a/b" adds two components, and 4 is compared with the limit.
            if (Depth() + components > MAX_DEPTH)
                return -1;
            // The name may be a path. For "a/b" the child returned is called "b", so the block has
            // to end with END_OF_STRUCT b. A name without components gives this node itself, and
            // its lines are then read by this loop instead of a nested call.
            ConfigFile* child = GetStruct(name.c_str(), true);
            if (child && child != this)
                child->Read(loader, groupMask);
            loader.SetKeywordTable(keywords);
            continue;
        }
        if (keyword == kwLoadAnyway) {
            // Holds for the lines that follow in this struct and lets them through the group
            // filter; Write puts the word back into the file.
            m_loadAnyway = true;
            continue;
        }
        if (keyword == kwEndOfStruct)
            return TokenText(loader.ReadToken()) == m_name ? 0 : -1;
        if (keyword != kwKey && keyword != kwGKey)
            return -1;

        // The order of group, name, type and value mirrors Write. A KEY line has no number and
        // counts as group -1.
        int group = keyword == kwGKey ? loader.ReadInt() : -1;
        std::string name = TokenText(loader.ReadToken());
        int type = TypeOfKeyword(loader.ReadKeyword());
        if (type == 0)
            continue;   // an unknown type word: no value, the next token is a keyword again
        // The value is read even if the line turns out not to apply, because the loader must stand
        // at the next keyword afterwards.
        ConfigKey value;
        switch (type) {
        case TYPE_STRING: value.text = TokenText(loader.ReadToken()); break;
        case TYPE_FLOAT: value.floatValue = loader.ReadFloat(); break;
        case TYPE_BOOL: value.boolValue = loader.ReadBool(); break;
        case TYPE_INT: value.intValue = loader.ReadInt(); break;
        case TYPE_AFLOAT:
        case TYPE_AINT: {
            // Every element takes at least two bytes of text: a count beyond that is a lie.
            int count = loader.ReadInt();
            // Tested before the resize, so a huge count allocates nothing. With 10 bytes remaining
            // at most 6 elements are accepted.
            if (count < 0 || count > loader.Remaining() / 2 + 1)
                return -1;
            if (type == TYPE_AFLOAT) {
                value.floats.resize(size_t(count));
                loader.ReadFloats(value.floats.data(), count);
            } else {
                value.ints.resize(size_t(count));
                loader.ReadInts(value.ints.data(), count);
            }
            break;
        }
        default: break;
        }
        // A mask of 0 takes every line. Otherwise the group must share a bit with the mask and the
        // key must already exist: under mask 3, group 2 passes and group 4 does not, while a KEY
        // line passes because -1 has all bits set.
        bool applies = groupMask == 0 || m_loadAnyway
                       || ((group & groupMask) != 0 && FindKey(name, type) != nullptr);
        if (applies)
            ApplyLine(name, type, group, value);
    }
}

// The node's name must be set beforehand, as the file's root struct has to carry it. On a
// different root no line is read and the file name is not taken over. The auto save argument takes
// effect once the file could be opened, whatever the result.
int ConfigFile::Load(olk::CVirtualFileSystem* fs, const char* fileName, int groupMask,
                     bool autoSave)
{
    std::unique_ptr<Loader> loader(OpenLoader(fs, fileName));
    if (!loader) {
        OLK_REPORT("\"%s\": can't open config file\n", fileName ? fileName : "");
        return -1;
    }
    int result = -1;
    std::string first = TokenText(loader->ReadToken());
    std::string second = TokenText(loader->ReadToken());
    if (first == "STRUCT" && second == m_name) {
        SetFileName(fileName);
        result = Read(*loader, groupMask);
    }
    loader.reset();
    m_autoSave = autoSave;
    return result;
}

// Takes the root's name from the file instead of checking it. No file name is recorded and auto
// save goes off even when opening fails, so the destructor does not write this configuration.
int ConfigFile::LoadAnyRoot(olk::CVirtualFileSystem* fs, const char* fileName, int groupMask)
{
    std::unique_ptr<Loader> loader(OpenLoader(fs, fileName));
    m_autoSave = false;
    if (!loader)
        return -1;
    int result = -1;
    if (TokenText(loader->ReadToken()) == "STRUCT") {
        m_name = TokenText(loader->ReadToken());
        result = Read(*loader, groupMask);
    }
    return result;
}

// ---- command line --------------------------------------------------------------------------

int ConfigFile::ParseCommandString(const char* text)
{
    // Text beyond the limit is cut before it is split; null is treated as empty.
    std::string line = text ? std::string(text, std::min(std::strlen(text), size_t(MAX_COMMAND_TEXT)))
                            : std::string();
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    for (char c : line) {
        if (c == ' ' && !quoted) {
            arguments.push_back(current);
            current.clear();
            continue;
        }
        // Quote marks switch the splitting at spaces off and on but stay in the argument, because
        // ClassifyValue uses a leading one to force a string. a="x y" thus remains a single
        // argument.
        if (c == '"')
            quoted = !quoted;
        current += c;
    }
    // The last argument has no space after it and is added here. Empty text still yields one empty
    // argument.
    arguments.push_back(current);
    if (arguments.size() > size_t(MAX_ARGUMENTS))
        arguments.resize(size_t(MAX_ARGUMENTS));

    // Slot 0 stands for the program name, which ParseCommandLine skips. The pointers refer to the
    // strings in arguments, so that vector must not change from here on.
    std::vector<const char*> table(arguments.size() + 1, nullptr);
    table[0] = "";
    for (size_t i = 0; i < arguments.size(); ++i)
        table[i + 1] = arguments[i].c_str();
    return ParseCommandLine(int(table.size()), table.data());
}

// Works from left to right, so an assignment placed after --config-file overwrites the file's
// value for the same name and type. Returns 1 when a configuration file was named and followed, 0
// when none was, and -1 without arguments; in the last two cases the saved flag is cleared.
int ConfigFile::ParseCommandLine(int argumentCount, const char* const* arguments)
{
    if (argumentCount <= 1 || !arguments) {
        m_saved = false;
        return -1;
    }
    bool assignments = false;
    bool configLoaded = false;
    for (int i = 1; i < argumentCount; ++i) {
        const char* argument = arguments[i] ? arguments[i] : "";
        if (std::strcmp(argument, "--config-file") == 0) {
            assignments = false;
            if (i + 1 >= argumentCount)
                break;
            const char* fileName = arguments[++i] ? arguments[i] : "";
            if (!IsContainedPath(fileName))
                continue;   // a name that leaves the data folder is not followed
            // Set here as well because Load records the name only after the file has opened and
            // its root matched.
            SetFileName(fileName);
            olk::CAssertReturnScope scope;   // a bad file from outside must not end the game
            // Mask 0 takes every line, and auto save makes the destructor write the file back.
            Load(olk::g_vfs, fileName, 0, true);
            configLoaded = true;
        } else if (std::strcmp(argument, "--option") == 0) {
            // Ends an --options list. In "--options a=1 b=2 --option c=3 d=4" the last argument is
            // ignored, since --option takes just one assignment.
            assignments = false;
            if (i + 1 >= argumentCount)
                break;
            ++i;
            ParseAssignment(arguments[i] ? arguments[i] : "");
        } else if (std::strcmp(argument, "--options") == 0) {
            assignments = true;
        } else if (assignments) {
            ParseAssignment(argument);
        }
    }
    if (configLoaded)
        return 1;
    m_saved = false;
    return 0;
}

// Guesses the type from the text alone, in the order quoted string, float, bool, int, plain
// string. The order matters: the int test comes after the float test has claimed values with a
// dot.
ConfigFile::Value ConfigFile::ClassifyValue(const char* text)
{
    Value value;
    std::string source = text ? text : "";
    if (!source.empty() && source[0] == '"') {
        value.type = TYPE_STRING;
        size_t close = source.find('"', 1);
        // Anything after the closing quote is dropped. Without a closing quote the text is kept
        // whole, its opening quote included.
        value.text = close == std::string::npos ? source : source.substr(1, close - 1);
        return value;
    }
    size_t run = 0;
    int dots = 0;
    bool laterMinus = false;
    while (run < source.size()
           && ((source[run] >= '0' && source[run] <= '9') || source[run] == '-'
               || source[run] == '.')) {
        dots += source[run] == '.';
        laterMinus = laterMinus || (source[run] == '-' && run > 0);
        ++run;
    }
    // One dot and no minus beyond the first character make a float, and text behind the number is
    // ignored: "1.5x" gives 1.5. "1.2.3" has two dots and ends up as a string.
    if (dots == 1 && !laterMinus) {
        value.type = TYPE_FLOAT;
        value.floatValue = float(textnum::TextToDouble(source.substr(0, run).c_str()));
        return value;
    }
    // Shortened words count, so "t" is true and "F" is false. An empty value is a beginning of
    // "TRUE" and therefore becomes a true BOOL.
    if (IsPrefixNoCase(source, "TRUE") || IsPrefixNoCase(source, "FALSE")) {
        value.type = TYPE_BOOL;
        value.boolValue = IsPrefixNoCase(source, "TRUE");
        return value;
    }
    // Here the digits must fill the whole text: "-5" is an int, while "12a" and "5-3" fall through
    // to string.
    if (run == source.size() && dots == 0 && !laterMinus) {
        value.type = TYPE_INT;
        value.intValue = textnum::TextToIntAutoBase(source.c_str());
        return value;
    }
    value.type = TYPE_STRING;
    value.text = source;
    return value;
}

int ConfigFile::ParseAssignment(const char* text)
{
    if (!text)
        return -1;
    // Splits at the first equals sign, so the value may contain further ones. Text without any is
    // refused with -1 and changes nothing.
    const char* equals = std::strchr(text, '=');
    if (!equals)
        return -1;
    std::string left(text, size_t(equals - text));
    std::string path;
    std::string name = left;
    size_t slash = left.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        path = left.substr(0, slash);
        name = left.substr(slash + 1);
    }
    // Limits each part separately, so a long value does not shorten the name or the path.
    auto cut = [](std::string s) {
        if (s.size() > size_t(MAX_ASSIGNMENT_PART))
            s.resize(size_t(MAX_ASSIGNMENT_PART));
        return s;
    };
    path = cut(FirstWord(path));
    name = cut(FirstWord(name));
    std::string valueText = cut(equals + 1);

    Value value = ClassifyValue(valueText.c_str());
    bool created;
    // The value's type is part of the lookup: "x=1" followed by "x=1.5" leaves an INT and a FLOAT
    // key, both named x.
    ConfigKey* key = LookupOrAddIn(path.c_str(), name.c_str(), value.type, -1, created);
    switch (value.type) {
    case TYPE_STRING: key->text = value.text; break;
    case TYPE_FLOAT: key->floatValue = value.floatValue; break;
    case TYPE_BOOL: key->boolValue = value.boolValue; break;
    case TYPE_INT: key->intValue = value.intValue; break;
    default: break;
    }
    // A 1 or 0 given for a flag that already exists (from "config.cfg" or an earlier getter)
    // changes the flag too, so that the command line wins over the file as it does for every
    // other key.
    if (value.type == TYPE_INT && (value.intValue == 0 || value.intValue == 1)) {
        // Looks only for an existing BOOL key and creates none. When there is none, the INT key
        // just stored is enough, as the bool getters fall back to it.
        ConfigFile* owner = GetStruct(path.c_str(), false);
        ConfigKey* flag = owner ? owner->FindKey(PathText(name.c_str()), TYPE_BOOL) : nullptr;
        if (flag)
            flag->boolValue = value.intValue == 1;
    }
    return 0;
}
