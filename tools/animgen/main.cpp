// animgen <data folder>: writes the animation and physics data below "Tactical/Anims/" of the data
// folder (data/ of the source tree): the parameter list, and for every body its bone file, masks,
// ragdoll body, skeleton type and packed clips. Exit code 1 when something cannot be made.
#include "olk/LogFacility.h"
#include "tools/animgen/AnimGen.h"

#include <cstdio>
#include <string>

namespace {

// The library's reasons for refusing something go to standard error.
int PrintRecord(uint32_t, const char* text, void*)
{
    std::fputs(text, stderr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: animgen <data folder>\n");
        return 2;
    }
    olk::LogFacility log(nullptr, &PrintRecord, "animgen");
    std::string error;
    if (!animgen::Generate(argv[1], error)) {
        std::fprintf(stderr, "animgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
