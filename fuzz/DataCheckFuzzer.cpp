// The data checker on a patch archive as a modder hands it to the datacheck tool: one file of the
// input's bytes at a path chosen by the first byte (so that each kind's reader and the references it
// follows get the bytes), laid over a base archive of a shader, a cursor and a cursor texture that
// references may name. The base is written once per process; only the patch's own file is checked.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/cursors/GUICursorList.h"
#include "olk/LogFacility.h"
#include "tools/cursorgen/CursorArt.h"
#include "tools/datacheck/DataCheck.h"
#include "tools/screengen/ScreenLayouts.h"

#include <cctype>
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
    "strategic/configs/stratgame/equipment/equipment.txt", "strategic/configs/stratgame/equipment/inventory.txt",
    "share/configs/tutorial/tutorial.txt",  "share/configs/option.txt",     "share/configs/guimap.txt",
    "languageindex.txt",                 "english/app.str",
    // The strategic windows whose definitions hold custom blocks of their own.
    "strategic/configs/interface/zunopediawnd_opt.txt", "strategic/configs/interface/spaceshipconstructionwnd_opt.txt",
    "strategic/configs/interface/askpeoplewnd_opt.txt", "strategic/configs/interface/geosphere/myrmecolwnd_opt.txt",
    "strategic/configs/interface/askmaterialwnd_opt.txt",
};
constexpr size_t LANGUAGE_INDEX = 23;   // the localisation pack's files: the index and a string file
constexpr size_t FIRST_SCREEN = 25;     // the first strategic window's path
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

constexpr const char* BASE = "base.vfs";
constexpr const char* PATCH = "patch.vfs";

// The base archive under every patch: the files that references in the inputs may name.
void WriteBase()
{
    olk::CAssertReturnScope scope;
    olk::CFatVirtualFileSystem archive(BASE, olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE |
                                                 olk::VFS_NO_CHECK);
    if (!archive.IsValid())
        return;
    Put(archive, "share/shaders/glsl/b.frag", "void main() { gl_FragColor = vec4(1.0); }\n");
    Put(archive, "share/configs/cursors/arrow.cur", Generated("arrow.cur"));
    Put(archive, "share/configs/cursors/arrow.tga", Generated("soft_arrow.tga"));
}

} // namespace

FUZZ_HARNESS_PREPARE([] {
    Checker();
    WriteBase();
})

static void WriteSeeds()
{
    fuzzsupport::WriteFile("fonttable.txt", std::string(1, '\0') + "FONT_TABLE\r\nFONT \"a\" FILE \"share/fonts/a.ttf\" "
                                                                   "CHAR_HEIGHT 10\r\nEND_OF_FONT\r\nEND_OF_FONT_TABLE\r\n");
    fuzzsupport::WriteFile("model.txt", std::string("\x0AMODEL \"m\"\r\nMATERIAL_LIST MATERIAL 0 \"p\" TEXTURE 0 FILE_NAME "
                                                    "\"share/textures/a.dds\" END_OF_TEXTURE END_OF_MATERIAL "
                                                    "END_OF_MATERIAL_LIST\r\nEND_OF_MODEL\r\n"));
    fuzzsupport::WriteFile("music.txt", std::string("\x06MUSIC_CONFIG MAINSTYLE G STYLE S MAIN t share/music/a.wav "
                                                    "END_OF_STYLE S END_OF_MAINSTYLE G END_OF_MUSIC_CONFIG\r\n"));
    fuzzsupport::WriteFile("index.txt", std::string("\x17LOCALIZATION_PACK LANGUAGE \"English\" FILE \"English/app.str\" "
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
    // The three tables whose rows are not configuration-table rows, one row each.
    fuzzsupport::WriteFile("equipment.txt", std::string(1, '\x12') + std::string("Equipment RECORD ListOfEquipment ARRAY 1 SubEquipment RECORD "
                                                        "id INT 1 name STR \"a\" END_OF_SubEquipment "
                                                        "END_OF_ListOfEquipment END_OF_Equipment\r\n"));
    fuzzsupport::WriteFile("inventory.txt", std::string(1, '\x13') + std::string("InventoryTemplateList RECORD ListOfInventory ARRAY 1 "
                                                        "Inventory RECORD name STR \"Human\" ListOfInventorySlots ARRAY 1 "
                                                        "InventorySlot RECORD name STR \"Belt\" grid ARRAY 1 row RECORD "
                                                        "ListOfSquares ARRAY 1 square RECORD valid BOOL TRUE END_OF_square "
                                                        "END_OF_ListOfSquares END_OF_row END_OF_grid END_OF_InventorySlot "
                                                        "END_OF_ListOfInventorySlots END_OF_Inventory END_OF_ListOfInventory "
                                                        "END_OF_InventoryTemplateList\r\n"));
    fuzzsupport::WriteFile("tutorial.txt", std::string(1, '\x14') + std::string("Tutorial RECORD ListOfTutorial ARRAY 1 SubTutorial RECORD "
                                                       "id INT 0 name STR \"Strat Main Welcome\" situation STR \"s\" "
                                                       "END_OF_SubTutorial END_OF_ListOfTutorial END_OF_Tutorial\r\n"));
    // The option and key-map lists, one entry each.
    fuzzsupport::WriteFile("option.txt", std::string(1, '\x15') + std::string("Option RECORD ListOfOption ARRAY 1 SubOption RECORD "
                                                     "name STR \"system/sound\" type STR \"bool\" guiName STR \"cb\" "
                                                     "default INT 1 END_OF_SubOption END_OF_ListOfOption END_OF_Option\r\n"));
    fuzzsupport::WriteFile("guimap.txt", std::string(1, '\x16') + std::string("GUIMap RECORD ListOfGUIMap ARRAY 1 SubGUIMap RECORD "
                                                     "name STR \"ID_A\" guiMapGroup1 STR \"g\" guiMapGroup2 STR \"h\" "
                                                     "guiNamePrimary STR \"p\" defaultPrimary STR \"F8\" "
                                                     "guiNameSecondary STR \"s\" defaultSecondary STR \"Ctrl+L\" "
                                                     "END_OF_SubGUIMap END_OF_ListOfGUIMap END_OF_GUIMap\r\n"));
    // Each strategic window's complete definition at its own path, custom blocks included.
    for (size_t k = FIRST_SCREEN; k < PATH_COUNT; ++k)
        for (const screengen::ScreenFile& screen : screengen::ScreenFiles()) {
            std::string path = screen.path;
            for (char& c : path)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (path == PATHS[k])
                fuzzsupport::WriteFile(("screen" + std::to_string(k) + ".txt").c_str(),
                                       std::string(1, char(k)) + screengen::WindowText(screen, true));
        }
    // A custom block in a window that does not read it.
    fuzzsupport::WriteFile("strayblock.txt", std::string(1, char(PATH_COUNT - 1)) +
                                                 "WINDOW \"AskMaterialWnd\" CONTROLS EQUIP_PANEL \"Weapons\" "
                                                 "END_OF_GUI_COMPONENT \"Weapons\" END_OF_CONTROLS "
                                                 "END_OF_GUI_COMPONENT \"AskMaterialWnd\"\r\n");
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
        olk::CFatVirtualFileSystem archive(PATCH, olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE |
                                                      olk::VFS_NO_CHECK);
        if (!archive.IsValid())
            return 0;
        Put(archive, PATHS[choice], bytes);
    }
    const bool localisation = choice == LANGUAGE_INDEX || choice == LANGUAGE_INDEX + 1;
    checker.CheckArchive(PATCH, localisation ? datacheck::ArchiveKind::LOCALIZATION : datacheck::ArchiveKind::GAME_DATA,
                         BASE);
    return 0;
}
