// A platform list as a saved scene's platform file, opened from the global archive in any of the
// keyword file forms; a list that reads is handed to a platform manager, whose every field is
// stepped in all eight directions, turned into its world position and found again there; a small
// list also gets its diagonal links and the class words of the fourteen footprint shapes.
#include "fuzz/FuzzSupport.h"
#include "game/map/platforms/CPlatformMng.h"

#include <memory>
#include <utility>
#include <string>

FUZZ_HARNESS_START()

namespace {

const char* const TWO_FLOORS =
    "#!TXT#PLATFORMS#\r\n"
    "LIST_OF_PLATFORMS 2\r\n"
    "PLATFORM\r\nWIDTH 3\r\nHEIGHT 2\r\nPASSABLE TRUE\r\nPROJECT_INTO_AXIS 2\r\nSTART 0 0 0\r\n"
    "HEIGHTMAP 0 0 1 0 0 2\r\nCEILING 6\r\nEDGES 1 1 0 TRUE 1 2 FALSE\r\nNODE_ID 4\r\nEND_OF_PLATFORM\r\n"
    "PLATFORM\r\nWIDTH 1\r\nHEIGHT 3\r\nPASSABLE TRUE\r\nLADDER TRUE\r\nPROJECT_INTO_AXIS 0\r\nPLANE_MINUS TRUE\r\n"
    "START 150 0 0\r\nCEILMAP 6 3 1\r\nEDGES 3 0 2 TRUE 0 5 FALSE -1 -1 FALSE\r\nEND_OF_PLATFORM\r\n"
    "END_OF_LIST_OF_PLATFORMS\r\n";

const char* const EMPTY = "#!TXT#PLATFORMS#\r\nLIST_OF_PLATFORMS 0\r\nEND_OF_LIST_OF_PLATFORMS\r\n";

} // namespace

static void WriteSeeds()
{
    fuzzsupport::WriteFile("two_floors.txt", std::string(TWO_FLOORS));
    fuzzsupport::WriteFile("empty.txt", std::string(EMPTY));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::PutArchiveFile("platforms.txt", data, size);
    auto creator = std::make_unique<PlatformCreator>();
    if (creator->ReadFile("platforms.txt") != 0)
        return 0;
    int fields = 0;
    for (const SPlatformDef& def : creator->platforms)
        fields += def.FieldCount();
    CPlatformMng manager(nullptr, std::move(creator));
    static const CFootprintShapeList shapes;
    manager.SetShapes(&shapes);
    if (fields <= 256)
        manager.ComputeAllFieldFlags();
    for (int p = 0; p < manager.GetPlatformCount(); ++p) {
        const SPlatformDef& def = *manager.GetPlatform(p)->def;
        for (int y = 0; y < def.height; ++y)
            for (int x = 0; x < def.width; ++x) {
                const SFieldId field{p, x, y};
                for (int d = -1; d < 8; ++d) {
                    SFieldId next;
                    if (manager.GetNeighbourField(field, d, next) && d != -1 && !manager.IsValidField(next))
                        __builtin_trap();
                }
                SFieldId found;
                manager.GetFieldAtPosition(manager.GetFieldPosition(field), found);
                SFieldPair pair{p, y * def.width + x};
                const PlatformCreator& links = std::as_const(manager).GetCreator();   // read only
                for (int side = 0; side < 4; ++side) {
                    links.GetNeighbourLink(side, pair);
                    links.GetDiagonalLink(side, side & 1, pair);
                }
            }
    }
    return 0;
}
