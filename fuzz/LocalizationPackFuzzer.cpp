// The localisation pack's archive as a patch could supply it: the language index and a string file
// in UTF-16 or 8-bit text. An input whose first byte is odd is the index (naming the string file
// "strings.str"); otherwise it is the string file under a fixed index.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/LocalizationPack.h"
#include "olk/CWString.h"

#include <cstdio>
#include <string>

// The first byte picks which of the two archive files the input replaces; the other keeps fixed,
// well-formed text, so one input exercises one reader. The archive is rebuilt on disk for each
// input, then opened by name through LocalizationPack, which selects each language in turn and
// looks up one string.
FUZZ_HARNESS_START()

namespace {

// Both languages name the same string file, so selecting either leads to the same input.
const char* const INDEX = "LOCALIZATION_PACK\r\nLANGUAGE English FILE strings.str END_OF_LANGUAGE\r\n"
                          "LANGUAGE Deutsch FILE strings.str END_OF_LANGUAGE\r\nEND_OF_LOCALIZATION_PACK\r\n";

// Adds the little-endian byte order mark, then a zero high byte after each character, so 'O'
// becomes 4F 00. This is right for ASCII text only.
std::string Utf16(const std::string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// Holds the "gui/ID_OK" entry that the harness looks up; the second entry has no ENGLISH text.
const std::string STRINGS = Utf16("LIST_OF_STR_RES\r\nSTR_RES ID \"gui/ID_OK\" ENGLISH \"OK\" LOCALE \"Ok\" "
                                  "END_OF_STR_RES\r\nSTR_RES ID \"gui/ID_BACK\" LOCALE \"Back\" END_OF_STR_RES\r\n"
                                  "END_OF_LIST_OF_STR_RES\r\n");

void WriteArchive(const std::string& index, const std::string& strings)
{
    // The old archive goes first, so nothing from an earlier input stays in it. The new one is a
    // local and is destroyed on return, before the pack opens the same file.
    std::remove("pack.vfs");
    olk::CFatVirtualFileSystem archive("pack.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE);
    for (const auto& [name, bytes] : {std::pair<const char*, const std::string&>{"LanguageIndex.txt", index},
                                      std::pair<const char*, const std::string&>{"strings.str", strings}}) {
        int handle = archive.Open(name, olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
        if (handle < 0)
            return;
        archive.Write(handle, bytes.data(), static_cast<int>(bytes.size()));
        archive.Close(handle);
    }
}

} // namespace

static void WriteSeeds()
{
    // The prefix is the selector byte: 1 is odd and marks an index, 2 is even and marks a string
    // file.
    fuzzsupport::WriteFile("index", "\x01" + std::string(INDEX));
    fuzzsupport::WriteFile("strings", "\x02" + STRINGS);
    fuzzsupport::WriteFile("strings8", "\x02" + std::string("LIST_OF_STR_RES STR_RES ID \"a/b\" LOCALE \"c\" "
                                                            "END_OF_STR_RES END_OF_LIST_OF_STR_RES"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without this, data[0] would be read from an empty input and size - 1 would wrap round.
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1)
        WriteArchive(input, STRINGS);
    else
        WriteArchive(INDEX, input);
    ConfigFile config;
    LocalizationPack pack("pack.vfs", &config);
    for (int i = 0; i < pack.GetLanguageCount(); ++i) {
        pack.SelectLanguage(i);
        olk::CWString text;
        pack.Translate("gui", "ID_OK", text);
    }
    return 0;
}
