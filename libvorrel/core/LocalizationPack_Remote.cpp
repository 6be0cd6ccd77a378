#include "libvorrel/core/LocalizationPack.h"

#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/NetClient.h"
#include "libvorrel/core/RemoteData.h"
#include "olk/CBase64.h"
#include "olk/LogFacility.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

enum ReplyKeyword {
    kwLanguages = 1, kwArray, kwLanguage, kwVarchar, kwEndLanguages,
    kwPackages, kwPackage, kwRecord, kwName, kwEndPackage, kwEndPackages,
    kwList, kwStrRes, kwKey, kwLocale, kwBytea, kwEndStrRes, kwEndList,
};

KeywordTable MakeReplyTable()
{
    return KeywordTable({{kwLanguages, "LANGUAGES"}, {kwArray, "array"}, {kwLanguage, "LANGUAGE"},
                         {kwVarchar, "varchar"}, {kwEndLanguages, "END_OF_LANGUAGES"},
                         {kwPackages, "PACKAGES"}, {kwPackage, "PACKAGE"}, {kwRecord, "record"},
                         {kwName, "NAME"}, {kwEndPackage, "END_OF_PACKAGE"}, {kwEndPackages, "END_OF_PACKAGES"},
                         {kwList, "LIST_OF_STR_RES"}, {kwStrRes, "STR_RES"}, {kwKey, "KEY"},
                         {kwLocale, "LOCALE"}, {kwBytea, "bytea"}, {kwEndStrRes, "END_OF_STR_RES"},
                         {kwEndList, "END_OF_LIST_OF_STR_RES"}});
}

// A keyword, then an array header: the keyword, "array" and a count that nothing relies on.
bool ReadArrayHead(Loader& loader, int keyword)
{
    if (loader.ReadKeyword() != keyword || loader.ReadKeyword() != kwArray)
        return false;
    loader.ReadInt();
    return true;
}

// "varchar" and its text; false at the end of the input.
bool ReadVarchar(Loader& loader, olk::CAString& out)
{
    if (loader.ReadKeyword() != kwVarchar)
        return false;
    const char* text = loader.ReadToken();
    if (text == nullptr)
        return false;
    out = text;
    return true;
}

// "bytea", the byte count and the base64 token: UTF-16LE text up to its first zero unit.
bool ReadBytea(Loader& loader, olk::CWString& out)
{
    if (loader.ReadKeyword() != kwBytea)
        return false;
    int count = loader.ReadInt();
    const char* token = loader.ReadToken();
    if (token == nullptr || count < 0)
        return false;
    out.Clear();
    if (count == 0)
        return true;
    // The count comes from the server: it must fit what the token decodes to.
    size_t length = std::strlen(token);
    size_t capacity = (length + 3) / 4 * 3;
    if (static_cast<size_t>(count) > capacity)
        return false;
    std::vector<unsigned char> bytes(capacity, 0);
    olk::CBase64 base64;
    int got = base64.Decode(token, bytes.data(), static_cast<int>(length), count);
    for (int i = 0; i + 1 < got; i += 2) {
        char16_t unit = static_cast<char16_t>(bytes[size_t(i)] | (bytes[size_t(i) + 1] << 8));
        if (unit == 0)
            break;
        out.AppendChar(unit);
    }
    return true;
}

} // namespace

int LocalizationPack::LoadRemote()
{
    if (m_config == nullptr)
        return -1;
    // Everything below comes from outside: a report is logged and the load fails, the game goes on.
    olk::CAssertReturnScope returning;
    std::unique_ptr<NetClient> client = ConnectRemoteData(*m_config);
    if (!client)
        return -1;

    // The conversation ends at the first query that brings no reply: a silent or broken server
    // costs one time-out, not one for every language still to ask for. A malformed reply still
    // came whole, so the languages after it are asked for.
    int result = 0;
    bool talking = true;
    std::string line;
    if (m_config->HasString("language")) {
        auto language = std::make_unique<LocalizationLanguage>();
        language->name = m_config->GetString("language");
        m_languages.push_back(std::move(language));
    } else {
        line = "SHOW LANGUAGES\n";
        std::unique_ptr<Loader> reply = Query(*client, line);
        talking = reply != nullptr;
        if (!reply || ReadLanguagesReply(*reply) != 0)
            result = -1;
    }

    for (size_t i = 0; talking && i < m_languages.size(); ++i) {
        LocalizationLanguage& language = *m_languages[i];
        olk::CAString request;
        request.Format("GET PACKAGES %Q\n", &language.name);
        line = request.c_str();
        std::unique_ptr<Loader> reply = Query(*client, line);
        talking = reply != nullptr;
        if (!reply || ReadPackagesReply(*reply, language) != 0)
            result = -1;
    }

    client->ShutdownSend();
    client->Close();
    return result;
}

int LocalizationPack::ReadLanguagesReply(Loader& loader)
{
    KeywordTable table = MakeReplyTable();
    loader.SetKeywordTable(table);
    if (!ReadArrayHead(loader, kwLanguages))
        return -1;
    for (;;) {
        int keyword = loader.ReadKeyword();
        if (keyword == kwEndLanguages)
            return 0;
        olk::CAString name;
        if (keyword != kwLanguage || !ReadVarchar(loader, name))
            return -1;
        auto language = std::make_unique<LocalizationLanguage>();
        language->name = name;
        m_languages.push_back(std::move(language));
    }
}

int LocalizationPack::ReadPackagesReply(Loader& loader, LocalizationLanguage& language)
{
    KeywordTable table = MakeReplyTable();
    loader.SetKeywordTable(table);
    if (!ReadArrayHead(loader, kwPackages))
        return -1;
    for (;;) {
        int keyword = loader.ReadKeyword();
        if (keyword == kwEndPackages)
            return 0;
        olk::CAString name;
        if (keyword != kwPackage || loader.ReadKeyword() != kwRecord || loader.ReadKeyword() != kwName
            || !ReadVarchar(loader, name))
            return -1;
        language.packages.push_back(std::make_unique<LocalizationPackage>());
        LocalizationPackage& package = *language.packages.back();
        package.name = name;

        if (!ReadArrayHead(loader, kwList))
            return -1;
        for (;;) {
            keyword = loader.ReadKeyword();
            if (keyword == kwEndList)
                break;
            LocalizationString entry;
            if (keyword != kwStrRes || loader.ReadKeyword() != kwRecord || loader.ReadKeyword() != kwKey
                || !ReadVarchar(loader, entry.key) || loader.ReadKeyword() != kwLocale
                || !ReadBytea(loader, entry.text) || loader.ReadKeyword() != kwEndStrRes)
                return -1;
            package.entries.push_back(std::move(entry));
        }
        if (loader.ReadKeyword() != kwEndPackage)
            return -1;
    }
}
