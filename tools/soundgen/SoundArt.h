#pragma once

// The short spoken-sound stand-ins the game ships: one WAV file for every exclamation file name that
// the configuration tables compose (soldier voices by situation, enemy sub-races by enemy situation)
// and for every event sound the EventWav table names. Each is a plain chirp of 0.15 seconds, 8-bit
// mono at 8,000 Hz, whose pitch and shape follow from its file name, so that two files never sound
// alike and the same name always gives the same bytes (integer arithmetic only).
// Besides, the sound effects the game opens by a fixed name (the explosion of a mission's blast, the
// automatic doors' opening and closing): noise and a gliding tone under an envelope, 8-bit mono at
// 11,025 Hz, made the same way every run.
// The soundgen tool writes them below data/; a data test keeps them equal to what this code makes.

#include <cstdint>
#include <string>
#include <vector>

namespace datacheck { struct ShippedTables; }

namespace soundgen {

struct SoundFile
{
    std::string path;             // inside the data archives, as the tables name it
    std::vector<uint8_t> bytes;   // the WAV file
};

// The WAV file for one name.
std::vector<uint8_t> MakeWav(const std::string& name);

// Every sound file the tables name or compose and every fixed effect, each once, sorted by path.
std::vector<SoundFile> MakeSoundFiles(const datacheck::ShippedTables& tables);

// The folders the files go to; nothing else is kept in them.
const std::vector<std::string>& SoundFolders();

} // namespace soundgen
