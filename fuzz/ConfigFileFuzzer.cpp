// config.cfg as the application start reads it: from the working directory, inside the returning scope.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/ConfigFile.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"

FUZZ_HARNESS_START()

static void WriteSeeds() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("config.cfg", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    ConfigFile config;
    config.LoadAnyRoot(&workingDirectory, "config.cfg", 0);
    config.GetInt("system/antialiasing", 1);
    config.GetString("language", "");
    return 0;
}
