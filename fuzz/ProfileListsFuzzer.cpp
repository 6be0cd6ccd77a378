// The option list and the key-map list (shipped files that a patch archive can replace), and a
// profile's "options.txt" and "GUIMaps.txt" (the player's files), read as the profile manager reads
// them. The first byte picks the file; the rest is its text.
#include "fuzz/FuzzSupport.h"
#include "game/shell/screens/CGUIMapList.h"
#include "game/shell/app/CKeyBindings.h"
#include "game/shell/screens/COptionList.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/window/BasicApp.h"
#include "olk/LogFacility.h"

#include <filesystem>
#include <string>

// Puts the input's text in one of four places and runs the list code over the result: both archive
// lists are loaded and given defaults, a profile file is read after them if the input chose one,
// and the values are read, restored, bound to keys and saved to memory. The app's configuration,
// the archive and folder p are shared by successive inputs, so the configuration is cleared first
// and the files are put back last.
FUZZ_HARNESS_START()

namespace {

// The number after ARRAY matches the records that follow. The float option also gives its default
// as an INT, 80.
const char* const OPTIONS =
    "Option RECORD\r\n  ListOfOption ARRAY 3\r\n"
    "    SubOption RECORD\r\n      name STR \"system/shaders\"\r\n      type STR \"int\"\r\n"
    "      guiName STR \"sbShaders\"\r\n      default INT 2\r\n    END_OF_SubOption\r\n"
    "    SubOption RECORD\r\n      name STR \"system/sound\"\r\n      type STR \"bool\"\r\n"
    "      guiName STR \"cbSound\"\r\n      default INT 0\r\n    END_OF_SubOption\r\n"
    "    SubOption RECORD\r\n      name STR \"options/multimedia/fx_volume\"\r\n      type STR \"float\"\r\n"
    "      guiName STR \"sbFx\"\r\n      default INT 80\r\n    END_OF_SubOption\r\n"
    "  END_OF_ListOfOption\r\nEND_OF_Option\r\n";

const char* const KEY_MAPS =
    "GUIMap RECORD\r\n  ListOfGUIMap ARRAY 2\r\n"
    "    SubGUIMap RECORD\r\n      name STR \"ID_SYSTEM_QUICK_LOAD\"\r\n      guiMapGroup1 STR \"System\"\r\n"
    "      guiMapGroup2 STR \"Game\"\r\n      guiNamePrimary STR \"p1\"\r\n      defaultPrimary STR \"F8\"\r\n"
    "      guiNameSecondary STR \"s1\"\r\n      defaultSecondary STR \"Ctrl+L\"\r\n    END_OF_SubGUIMap\r\n"
    "    SubGUIMap RECORD\r\n      name STR \"ID_TACTICAL_LEVEL_UP\"\r\n      guiMapGroup1 STR \"Tactical\"\r\n"
    "      guiMapGroup2 STR \"Map\"\r\n      guiNamePrimary STR \"p2\"\r\n      defaultPrimary STR \"Page Up\"\r\n"
    "      guiNameSecondary STR \"s2\"\r\n      defaultSecondary STR \"Ctrl+Num +\"\r\n    END_OF_SubGUIMap\r\n"
    "  END_OF_ListOfGUIMap\r\nEND_OF_GUIMap\r\n";

// Sets system/shaders to 1 against a default of 2 and system/sound to 1 against 0, and leaves out
// fx_volume, so the seed has both overridden and absent options.
const char* const PROFILE_OPTIONS =
    "STRUCT \"root\"\r\n  GKEY 2 \"language\" STRING \"english\"\r\n  STRUCT \"system\"\r\n"
    "    GKEY 2 \"shaders\" INT 1\r\n    GKEY 2 \"sound\" BOOL 1\r\n  END_OF_STRUCT \"system\"\r\n"
    "END_OF_STRUCT \"root\"\r\n";

// Only quick load appears, with an empty secondary key; the level-up entry has no struct here.
const char* const PROFILE_KEY_MAPS =
    "STRUCT \"GUIMaps\"\r\n  STRUCT \"GUIMaps\"\r\n    STRUCT \"ID_SYSTEM_QUICK_LOAD\"\r\n"
    "      KEY \"primary\" STRING \"Shift+Alt+1\"\r\n      KEY \"secondary\" STRING \"\"\r\n"
    "    END_OF_STRUCT \"ID_SYSTEM_QUICK_LOAD\"\r\n  END_OF_STRUCT \"GUIMaps\"\r\nEND_OF_STRUCT \"GUIMaps\"\r\n";

BasicApp* g_app = nullptr;

void Prepare()
{
    g_app = new BasicApp(nullptr, "");
    g_app->Init(0, nullptr, 0, nullptr, 0, "fuzz", "fuzz");
    fuzzsupport::GlobalArchive();
    fuzzsupport::PutArchiveFile("share/configs/option.txt", OPTIONS);
    fuzzsupport::PutArchiveFile("share/configs/guimap.txt", KEY_MAPS);
    std::filesystem::create_directories("p");
}

FUZZ_HARNESS_PREPARE(Prepare)

void ReadLists(COptionList& options, CGUIMapList& maps)
{
    options.LoadFile(nullptr, "share/configs/option.txt", 1);
    options.InitDefaults();
    maps.LoadFile(nullptr, "share/configs/guimap.txt", 1);
    maps.ApplyDefaults();
}

} // namespace

static void WriteSeeds()
{
    // The position in this array becomes the selector byte in front of the text, so it must follow
    // the order of the switch cases.
    const char* const seeds[] = {OPTIONS, KEY_MAPS, PROFILE_OPTIONS, PROFILE_KEY_MAPS};
    for (int kind = 0; kind < 4; ++kind)
        fuzzsupport::WriteFile(("seed" + std::to_string(kind)).c_str(), std::string(1, char(kind)) + seeds[kind]);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without a selector byte, data[0] would be out of bounds and size - 1 would wrap to a huge
    // length.
    if (size < 1)
        return 0;
    // Any byte selects a case: 6 gives 6 % 4 = 2, the profile options.
    const int kind = data[0] % 4;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    ConfigFile& config = *g_app->GetConfig();
    config.Clear();
    olk::CAssertReturnScope returning;
    COptionList options;
    CGUIMapList maps;
    CKeyBindings bindings;
    switch (kind) {
    case 0: fuzzsupport::PutArchiveFile("share/configs/option.txt", text); break;
    case 1: fuzzsupport::PutArchiveFile("share/configs/guimap.txt", text); break;
    case 2: fuzzsupport::WriteFile("p/options.txt", text); break;
    default: fuzzsupport::WriteFile("p/GUIMaps.txt", text); break;
    }
    ReadLists(options, maps);
    // A profile file is read only for its own kind, and after ReadLists, because it refers to
    // entries that must already be loaded.
    if (kind == 2)
        options.LoadProfileOptions("p/");
    if (kind == 3)
        maps.LoadProfileKeyMaps("p/");
    options.ReadCurrentValues();
    options.RestoreValues();
    maps.TakeSnapshot();
    // The list may come from the input, so names can repeat; bindings are set in list order.
    for (int index = 0; index < maps.Count(); ++index) {
        const SubGUIMap& entry = maps.GetEntry(index);
        bindings.SetBinding(entry.name.c_str(), entry.GetPrimaryKey(), entry.GetSecondaryKey());
    }
    // The text stays in memory and is not compared with anything; the point is to run the save
    // code on whatever the input left in the lists.
    MDSTextOutStream out(false);
    CMDSStream stream(&out);
    options.LoadSave(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, "", 1);
    maps.LoadSave(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, "", 1);
    // The files of this input go, so that the next one starts from the shipped lists.
    fuzzsupport::PutArchiveFile("share/configs/option.txt", OPTIONS);
    fuzzsupport::PutArchiveFile("share/configs/guimap.txt", KEY_MAPS);
    // An early return added above would skip this cleanup and carry one input's files into the
    // next. Removing a file that was not written just returns false.
    std::filesystem::remove("p/options.txt");
    std::filesystem::remove("p/GUIMaps.txt");
    return 0;
}
