/*
 * Fills a pack with languages, packages and texts, then answers lookups by package and key. A
 * local load reads the index file first, which makes the languages and their file lists, and then
 * reads the listed files into them. The current language is held by name; a lookup goes from that
 * name to the language, then to package and entry through indexes built on first use. A failed
 * load keeps what it has read, so a pack can be partly filled.
 */
#include "libvorrel/core/LocalizationPack.h"

#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/CLocString.h"
#include "olk/CVirtualFileSystem.h"

#include <cstring>

namespace {

enum IndexKeyword { kwPack = 1, kwEndPack, kwLanguage, kwFile, kwEndLanguage };
enum StringKeyword { kwList = 1, kwEndList, kwStrRes, kwId, kwEnglish, kwLocale, kwEndStrRes };

// Linear search for use while loading: the indexed lookup would rebuild its index after each added
// package, and the reader needs a package it can add to, not a const one.
LocalizationPackage* FindPackage(LocalizationLanguage& language, const char* name)
{
    for (auto& package : language.packages)
        if (package->name == name)
            return package.get();
    return nullptr;
}

// A whole archive read: opened with the digest check, closed when the load ends.
std::unique_ptr<Loader> OpenInArchive(olk::CVirtualFileSystem& archive, const char* name)
{
    return std::unique_ptr<Loader>(OpenLoader(&archive, name));
}

} // namespace

// config must outlive the pack, because Load and each failed Translate read it. The result of Load
// is dropped here.
LocalizationPack::LocalizationPack(const char* archivePath, ConfigFile* config)
    : m_archivePath(archivePath), m_config(config)
{
    if (!m_archivePath.IsEmpty())
        Load(true);
}

LocalizationPack::~LocalizationPack() = default;

int LocalizationPack::Load(bool selectFirst)
{
    bool remote = m_config != nullptr && m_config->HasBool("useremotedata") && m_config->GetBool("useremotedata");
    int result = remote ? LoadRemote() : LoadLocal();
    // Does not depend on result: a failed load can still have listed languages.
    if (selectFirst && !m_languages.empty())
        SelectLanguage(0);
    return result;
}

int LocalizationPack::LoadLocal()
{
    if (m_archivePath.IsEmpty())
        return -1;
    // Emptied before the steps that can fail, so a failed reload keeps no old texts. References
    // got from GetLanguage end here, but m_currentName stays.
    m_languages.clear();

    {
        olk::CVirtualFileSystem workingDir;
        int handle = workingDir.Open(m_archivePath.c_str(), olk::VFS_READ);
        if (handle < 0)
            return -1;
        workingDir.Close(handle);
    }
    olk::CFatVirtualFileSystem archive(m_archivePath.c_str(), olk::VFS_READ);
    if (!archive.IsValid())
        return -1;

    std::unique_ptr<Loader> index = OpenInArchive(archive, INDEX_FILE);
    if (!index)
        return -1;
    int result = ReadLanguageIndex(*index);
    index.reset();
    if (result != 0)
        return -1;

    // A file that cannot be opened ends the load at once. With languages A, B and C and a
    // malformed file in B, A is complete, B has what could be read, and C stays listed without
    // packages, so its lookups give the keys back.
    for (auto& language : m_languages) {
        bool failed = false;
        for (const olk::CAString& fileName : language->fileNames) {
            std::unique_ptr<Loader> loader = OpenInArchive(archive, fileName.c_str());
            if (!loader)
                return -1;
            // A broken file fails its language, but the language's other files are still read.
            if (ReadStringFile(*loader, *language) != 0)
                failed = true;
        }
        if (failed)
            return -1;
    }
    return 0;
}

int LocalizationPack::ReadLanguageIndex(Loader& loader)
{
    KeywordTable table({{kwPack, "LOCALIZATION_PACK"},
                        {kwEndPack, "END_OF_LOCALIZATION_PACK"},
                        {kwLanguage, "LANGUAGE"},
                        {kwFile, "FILE"},
                        {kwEndLanguage, "END_OF_LANGUAGE"}});
    loader.SetKeywordTable(table);
    if (loader.ReadKeyword() != kwPack)
        return -1;
    for (;;) {
        int keyword = loader.ReadKeyword();
        if (keyword == kwEndPack)
            return 0;
        if (keyword != kwLanguage)
            return -1;
        const char* name = loader.ReadToken();
        if (name == nullptr)
            return -1;
        auto language = std::make_unique<LocalizationLanguage>();
        language->name = name;
        for (;;) {
            keyword = loader.ReadKeyword();
            if (keyword == kwEndLanguage)
                break;
            if (keyword != kwFile)
                return -1;
            const char* file = loader.ReadToken();
            if (file == nullptr)
                return -1;
            language->fileNames.emplace_back(file);
        }
        // Listed only after its END_OF_LANGUAGE: a fault inside a block drops that language, while
        // those completed before it stay.
        m_languages.push_back(std::move(language));
    }
}

// Adds to language and never empties it, so several files can feed the same package.
int LocalizationPack::ReadStringFile(Loader& loader, LocalizationLanguage& language)
{
    KeywordTable table({{kwList, "LIST_OF_STR_RES"},
                        {kwEndList, "END_OF_LIST_OF_STR_RES"},
                        {kwStrRes, "STR_RES"},
                        {kwId, "ID"},
                        {kwEnglish, "ENGLISH"},
                        {kwLocale, "LOCALE"},
                        {kwEndStrRes, "END_OF_STR_RES"}});
    loader.SetKeywordTable(table);
    if (loader.ReadKeywordW() != kwList)
        return -1;
    for (;;) {
        int keyword = loader.ReadKeywordW();
        if (keyword == kwEndList)
            return 0;
        if (keyword != kwStrRes || loader.ReadKeywordW() != kwId)
            return -1;
        const char* id = loader.ReadTokenNarrow();
        // The first slash divides: "menu/file/open" gives a length of 4, so package "menu" and key
        // "file/open". An id without a slash fails the file.
        const char* slash = id != nullptr ? std::strchr(id, '/') : nullptr;
        if (slash == nullptr)
            return -1;
        olk::CAString packageName;
        packageName.Assign(id, static_cast<int>(slash - id));
        olk::CAString key(slash + 1);

        keyword = loader.ReadKeywordW();
        // ENGLISH may be absent. When it is there, one more keyword is read, so that the check for
        // LOCALE serves both cases.
        if (keyword == kwEnglish) {
            if (loader.ReadTokenW() == nullptr)   // the English original is not kept
                return -1;
            keyword = loader.ReadKeywordW();
        }
        if (keyword != kwLocale)
            return -1;
        const char16_t* text = loader.ReadTokenW();
        if (text == nullptr)
            return -1;
        LocalizationPackage* package = FindPackage(language, packageName.c_str());
        if (package == nullptr) {
            language.packages.push_back(std::make_unique<LocalizationPackage>());
            package = language.packages.back().get();
            package->name = packageName;
        }
        package->entries.push_back({key, olk::CWString(text)});
        // The entry is stored by now, so a record without its closing keyword fails the file but
        // keeps its text.
        if (loader.ReadKeywordW() != kwEndStrRes)
            return -1;
    }
}

// The result 0 covers both an index out of range and a language that is already current.
int LocalizationPack::SelectLanguage(int index)
{
    if (index < 0 || index >= GetLanguageCount())
        return 0;
    const olk::CAString& name = m_languages[static_cast<size_t>(index)]->name;
    if (!m_currentName.IsEmpty() && m_currentName == name)
        return 0;
    m_currentName = name;
    return 1;
}

// A key changed in place alters neither the buffer nor the count, so the index would miss it: keys
// must stay as they are once looked up. The lookup is const but writes the index, so two threads
// must not search one package at once.
const LocalizationString* LocalizationPackage::Find(const char* key) const
{
    // The views point into the keys' buffers: a grown or moved vector gets a new index before any
    // view is looked at.
    if (m_indexedData != entries.data() || m_indexedCount != entries.size()) {
        m_index.clear();
        m_index.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            m_index.emplace(std::string_view(entries[i].key.c_str()), i);   // the first of equal keys stays
        m_indexedData = entries.data();
        m_indexedCount = entries.size();
    }
    const auto it = m_index.find(std::string_view(key ? key : ""));
    // Points into entries, so it is valid only until that vector reallocates.
    return it == m_index.end() ? nullptr : &entries[it->second];
}

// Equal names can come from a server reply, where each listed package becomes a new one: with
// "menu" at 0 and 3, the index holds 3. String files merge equal names while loading.
const LocalizationPackage* LocalizationLanguage::FindPackage(const char* name) const
{
    // As for the entries: the views are looked at only while the packages are those indexed. A
    // package's name is not changed once it is listed.
    if (m_indexedData != packages.data() || m_indexedCount != packages.size()) {
        m_index.clear();
        m_index.reserve(packages.size());
        for (size_t i = 0; i < packages.size(); ++i)
            m_index[std::string_view(packages[i]->name.c_str())] = i;   // the last of equal names wins
        m_indexedData = packages.data();
        m_indexedCount = packages.size();
    }
    const auto it = m_index.find(std::string_view(name ? name : ""));
    return it == m_index.end() ? nullptr : packages[it->second].get();
}

bool LocalizationPack::Translate(const char* package, const char* key, olk::CWString& out) const
{
    if (!m_archivePath.IsEmpty() && package != nullptr && key != nullptr) {
        const LocalizationLanguage* current = nullptr;
        // Searched by name on each call, so no pointer to a language can go stale when a load
        // replaces the list.
        for (const auto& language : m_languages)
            if (!m_currentName.IsEmpty() && language->name == m_currentName) {
                current = language.get();
                break;
            }
        const LocalizationPackage* found = nullptr;
        if (current != nullptr)
            found = current->FindPackage(package);
        if (found != nullptr)
            if (const LocalizationString* entry = found->Find(key)) {
                // A stored empty text counts as found: the result is true and the key is not used.
                out = entry->text;
                return true;
            }
    }
    if (m_config != nullptr)
        m_config->GetBool("supresslocalizationerrors", false);   // read so that it appears in the file
    out.Clear();
    // The step through unsigned char turns byte 0xE9 into unit 0x00E9; with a signed char, a
    // direct cast would give 0xFFE9. A null key leaves out empty.
    for (const char* p = key; p != nullptr && *p != '\0'; ++p)
        out.AppendChar(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return false;
}

namespace {

// Bytes a text holds: its units and the terminator; an empty text holds no buffer.
template <class Text>
size_t TextBytes(const Text& text, size_t unitSize)
{
    // For "abc" in 2-byte units: 2 * (3 + 1) = 8.
    return text.IsEmpty() ? 0 : unitSize * static_cast<size_t>(text.GetLength() + 1);
}

} // namespace

// An estimate: it counts elements in use, not vector capacity, and leaves out the lookup indexes.
void LocalizationPack::ReportMemory(MemoryUsageReport& report) const
{
    size_t bytes = sizeof(LocalizationPack) + m_languages.size() * sizeof(LocalizationLanguage)
                   + TextBytes(m_archivePath, 1) + TextBytes(m_currentName, 1);
    for (const auto& language : m_languages) {
        bytes += language->packages.size() * sizeof(void*) + TextBytes(language->name, 1);
        for (const olk::CAString& file : language->fileNames)
            bytes += TextBytes(file, 1);
        for (const auto& package : language->packages) {
            bytes += sizeof(LocalizationPackage) + package->entries.size() * sizeof(LocalizationString)
                     + TextBytes(package->name, 1);
            for (const LocalizationString& entry : package->entries)
                bytes += TextBytes(entry.key, 1) + TextBytes(entry.text, 2);
        }
    }
    report.Add(static_cast<uint32_t>(bytes), "LocalizationPack");
}

// The object's own string is the key. text is overwritten either way, with the translation or with
// the widened key.
bool olk::CLocString::Translate(const char* package, const LocalizationPack& pack)
{
    return pack.Translate(package, c_str(), text);
}
