#pragma once

#include "olk/CAString.h"
#include "olk/CWString.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class ConfigFile;
class Loader;
class MemoryUsageReport;

// The translated texts of the program: languages, each a list of packages of (key, UTF-16 text)
// pairs, read once at construction from the localisation archive ("LanguageIndex.txt" and the
// UTF-16 string files it lists) or, with the setting "useremotedata" on, from the remote-data
// server. The first language read is selected. Lookups never fail: a missing language, package or
// key gives the key back as the text. Loading failures are not reported; they show as the -1
// result of the loads and as keys in place of texts. Main thread only.

struct LocalizationString
{
    olk::CAString key;
    olk::CWString text;
};

struct LocalizationPackage
{
    std::vector<LocalizationString> entries;   // in the order read; the first of equal keys wins
    olk::CAString name;

    // The first entry whose key equals key (nullptr: none; key nullptr stands for ""). Lookups go
    // through an index of the keys, made again on the first lookup after entries were added.
    const LocalizationString* Find(const char* key) const;

private:
    mutable std::unordered_map<std::string_view, size_t> m_index;   // views of the entries' keys
    mutable const LocalizationString* m_indexedData = nullptr;
    mutable size_t m_indexedCount = 0;
};

struct LocalizationLanguage
{
    std::vector<std::unique_ptr<LocalizationPackage>> packages;
    olk::CAString name;
    std::vector<olk::CAString> fileNames;   // string files inside the archive, as listed

    // The last package named name (nullptr: none; name nullptr stands for ""), through an index of
    // the names made again on the first lookup after packages were added.
    const LocalizationPackage* FindPackage(const char* name) const;

private:
    mutable std::unordered_map<std::string_view, size_t> m_index;   // views of the packages' names
    mutable const std::unique_ptr<LocalizationPackage>* m_indexedData = nullptr;
    mutable size_t m_indexedCount = 0;
};

class LocalizationPack
{
public:
    static constexpr const char* INDEX_FILE = "LanguageIndex.txt";

    // config is the application's configuration (not owned; none: no remote data, nothing read).
    // An empty archive path gives an empty pack; otherwise the pack loads and selects its first
    // language.
    LocalizationPack(const char* archivePath, ConfigFile* config);
    ~LocalizationPack();
    LocalizationPack(const LocalizationPack&) = delete;
    LocalizationPack& operator=(const LocalizationPack&) = delete;

    int Load(bool selectFirst);   // 0 or -1
    int LoadLocal();              // 0 or -1
    int LoadRemote();             // 0 or -1
    int SelectLanguage(int index);   // 1 when the current language changed, else 0
    // The text of key in package of the current language: true; otherwise out is the key widened
    // byte by byte and the result false.
    bool Translate(const char* package, const char* key, olk::CWString& out) const;
    void ReportMemory(MemoryUsageReport& report) const;

    int GetLanguageCount() const { return static_cast<int>(m_languages.size()); }
    const LocalizationLanguage& GetLanguage(int index) const { return *m_languages[static_cast<size_t>(index)]; }
    const olk::CAString& GetCurrentLanguageName() const { return m_currentName; }
    const olk::CAString& GetArchivePath() const { return m_archivePath; }

    // Readers of the file formats, each returning 0 or -1; what was read before a fault stays.
    int ReadLanguageIndex(Loader& loader);
    static int ReadStringFile(Loader& loader, LocalizationLanguage& language);
    // Replies of the remote-data server.
    int ReadLanguagesReply(Loader& loader);
    static int ReadPackagesReply(Loader& loader, LocalizationLanguage& language);

private:
    olk::CAString m_archivePath;
    std::vector<std::unique_ptr<LocalizationLanguage>> m_languages;
    olk::CAString m_currentName;
    ConfigFile* m_config;
};
