// The data checker on a patch archive as a modder hands it to the datacheck tool: one file of the
// input's bytes at a path chosen by the first byte (so that each kind's reader and the references it
// follows get the bytes), beside a shader, a cursor and a cursor texture that references may name.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/cursors/GUICursorList.h"
#include "olk/LogFacility.h"
#include "tools/cursorgen/CursorArt.h"
#include "tools/datacheck/DataCheck.h"

#include <memory>
#include <string>
#include <vector>

FUZZ_HARNESS_START()

namespace {

const char* const PATHS[] = {
    "share/configs/fonts/fonttable.txt", "share/fonts/kpairs.txt",        "share/configs/shaders/configs_high.list",
    "share/configs/shaders/effects.txt", "share/shaders/glsl/a.frag",     "share/shaders/arb/a.fp.desc",
    "share/configs/music/config.txt",    "share/music/a.wav",             "share/textures/a.dds",
    "share/textures/a.tga",              "share/models/model.txt",        "share/models/skeleton.txt",
    "share/readme.md",                   "share/configs/cursors/cursor.txt", "share/configs/cursors/soft_cursor.txt",
    "share/configs/cursors/a.cur",       "share/configs/cursors/a.ani",   "share/configs/interface/wnd.txt",
    "languageindex.txt",                 "english/app.str",
};
constexpr size_t PATH_COUNT = sizeof(PATHS) / sizeof(PATHS[0]);

void Put(olk::CFatVirtualFileSystem& archive, const char* path, const std::string& bytes)
{
    std::string folder = path;
    const size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos)
        archive.ForceDir(folder.substr(0, slash).c_str());
    const int handle = archive.Open(path, olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
    if (handle < 0)
        return;
    archive.Write(handle, bytes.data(), int(bytes.size()));
    archive.Close(handle);
}

// A file the cursor generator draws, by name.
std::string Generated(const char* name)
{
    for (const cursorgen::CursorFile& file : cursorgen::MakeCursorFiles())
        if (file.name == name)
            return std::string(file.bytes.begin(), file.bytes.end());
    return "";
}

std::string CursorList(const char* file)
{
    std::vector<SubCursor> list(2);
    list[0].name = "Strateg Default";
    list[0].file = file;
    list[1].id = 1;
    list[1].name = "Tact Default";
    list[1].file = file;
    MDSTextOutStream out(false);
    CMDSStream stream(&out);
    SerializeCursorList(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, list);
    return out.MemoryText() ? out.MemoryText() : "";
}

datacheck::DataChecker& Checker()
{
    static datacheck::DataChecker* checker = new datacheck::DataChecker;
    return *checker;
}

} // namespace

FUZZ_HARNESS_PREPARE([] { Checker(); })

static void WriteSeeds()
{
    fuzzsupport::WriteFile("fonttable.txt", std::string(1, '\0') + "FONT_TABLE\r\nFONT \"a\" FILE \"share/fonts/a.ttf\" "
                                                                   "CHAR_HEIGHT 10\r\nEND_OF_FONT\r\nEND_OF_FONT_TABLE\r\n");
    fuzzsupport::WriteFile("model.txt", std::string("\x0AMODEL \"m\"\r\nMATERIAL_LIST MATERIAL 0 \"p\" TEXTURE 0 FILE_NAME "
                                                    "\"share/textures/a.dds\" END_OF_TEXTURE END_OF_MATERIAL "
                                                    "END_OF_MATERIAL_LIST\r\nEND_OF_MODEL\r\n"));
    fuzzsupport::WriteFile("music.txt", std::string("\x06MUSIC_CONFIG MAINSTYLE G STYLE S MAIN t share/music/a.wav "
                                                    "END_OF_STYLE S END_OF_MAINSTYLE G END_OF_MUSIC_CONFIG\r\n"));
    fuzzsupport::WriteFile("index.txt", std::string("\x12LOCALIZATION_PACK LANGUAGE \"English\" FILE \"English/app.str\" "
                                                    "END_OF_LANGUAGE END_OF_LOCALIZATION_PACK\r\n"));
    // Cursor lists naming the cursor and the texture that lie beside, a static and an animated cursor,
    // and a window naming a skin and a sound.
    fuzzsupport::WriteFile("cursor.txt", std::string(1, '\x0D') + CursorList("share/configs/cursors/arrow.cur"));
    fuzzsupport::WriteFile("soft_cursor.txt", std::string(1, '\x0E') + CursorList("share/configs/cursors/arrow.tga"));
    fuzzsupport::WriteFile("arrow.cur", std::string(1, '\x0F') + Generated("arrow.cur"));
    fuzzsupport::WriteFile("hourglass.ani", std::string(1, '\x10') + Generated("hourglass.ani"));
    fuzzsupport::WriteFile("wnd.txt", std::string("\x11WINDOW \"W\" PROPERTIES POSX 1 POSY 2 WIDTH 30 HEIGHT 20 "
                                                  "SOUND_MOUSE_OVER_GAINED \"share/music/a.wav\" MODEL MODEL0 "
                                                  "\"share/models/model.txt\" END_OF_MODEL END_OF_PROPERTIES "
                                                  "END_OF_GUI_COMPONENT \"W\"\r\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    datacheck::DataChecker& checker = Checker();
    const size_t choice = data[0] % PATH_COUNT;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    {
        // The checker's log facility exists from here on: a failure while the archive is written returns.
        olk::CAssertReturnScope scope;
        olk::CFatVirtualFileSystem archive("patch.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE |
                                                         olk::VFS_TRUNCATE | olk::VFS_NO_CHECK);
        if (!archive.IsValid())
            return 0;
        Put(archive, "share/shaders/glsl/b.frag", "void main() { gl_FragColor = vec4(1.0); }\n");
        static const std::string cursor = Generated("arrow.cur");
        static const std::string texture = Generated("soft_arrow.tga");
        Put(archive, "share/configs/cursors/arrow.cur", cursor);
        Put(archive, "share/configs/cursors/arrow.tga", texture);
        Put(archive, PATHS[choice], bytes);
    }
    const bool localisation = choice >= PATH_COUNT - 2;
    checker.CheckArchive("patch.vfs", localisation ? datacheck::ArchiveKind::LOCALIZATION : datacheck::ArchiveKind::GAME_DATA);
    return 0;
}
