// Lines typed into the strategic debug console: every line of the input runs on a console bound to an
// empty globe model (no strategic game, no owner window), as 8-bit text and as UTF-16 text made from
// pairs of bytes, so that matching, quoting, over-long tokens, number scanning, the help filter and
// the handlers that reach the globe all see arbitrary text.
#include "fuzz/FuzzSupport.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/CGeosphereCmdTerm.h"
#include "olk/CWString.h"
#include "olk/LogFacility.h"

#include <string>

FUZZ_HARNESS_START()

static void WriteSeeds()
{
    fuzzsupport::WriteFile("lines.txt", std::string("?\n?show_areas\nwireframe x\nadd_unit 2 Human\n"
                                                    "test_params a 'b c' \"d e\" f\nadd_resources 1 2 3\n"
                                                    "set_texs_scale 33\nsave_squad ../x\nshow_all_tracks\n"
                                                    "add_experience -1 100\nfovx 1e40\nbuild_all\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    olk::CAssertReturnScope scope;
    CGeosphere globe;
    CGeosphereCmdTerm console(nullptr, &globe);
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (int lines = 0; start <= text.size() && lines < 32; ++lines) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        console.Execute(line.substr(0, line.find('\0')).c_str());
        start = end + 1;
    }
    olk::CWString wide;
    for (size_t i = 0; i + 1 < size && i < 4096; i += 2) {
        const char16_t unit = char16_t(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            break;
        wide.Append(unit);
    }
    console.ExecuteLine(wide);
    return 0;
}
