#pragma once

// The short spoken-sound stand-ins the game ships: one WAV file for every exclamation file name that
// the configuration tables compose (soldier voices by situation, enemy sub-races by enemy situation).
// Each is a plain chirp of 0.15 seconds, 8-bit mono at 8,000 Hz, whose pitch and shape follow from
// its file name, so that two files never sound alike and the same name always gives the same bytes
// (integer arithmetic only).
// The spoken lines of the story (every sound the EventWav table names) are murmurs of syllables in
// the same form, as long as their subtitles take to read: a line's subtitle stays on screen while
// its sound plays, so the sound lasts the reading time of the line's longest translation.
// Besides, the sound effects the game opens by a fixed name (the explosion of a mission's blast, the
// automatic doors' opening and closing): noise and a gliding tone under an envelope, 8-bit mono at
// 11,025 Hz, made the same way every run.
// The soundgen tool writes them below data/; a data test keeps them equal to what this code makes.

#include <cstdint>
#include <map>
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

// The reading time of a spoken line's subtitle: READING_MS_PER_CHARACTER for each character, and
// never less than MIN_LINE_MS.
constexpr uint32_t READING_MS_PER_CHARACTER = 70;
constexpr uint32_t MIN_LINE_MS = 2000;
uint32_t LineMilliseconds(size_t characters);

// A spoken line: syllables of changing pitch, their voice following from the name, lasting the
// reading time of that many characters.
std::vector<uint8_t> MakeLineWav(const std::string& name, size_t characters);

// The characters of the longest subtitle of each EventWav line (its "%03d::TEXT" in the package
// "EventWav") over the languages of the folder (one folder per language below it, holding the
// string files, *.str), by the line's id. Files that do not read add nothing.
std::map<int, size_t> SubtitleLengths(const std::string& localizationFolder);

// Every sound file the tables name or compose and every fixed effect, each once, sorted by path.
// The EventWav lines last as their subtitles take to read (a line without one, the shortest time).
std::vector<SoundFile> MakeSoundFiles(const datacheck::ShippedTables& tables,
                                      const std::map<int, size_t>& subtitleLengths);

// The folders the files go to; nothing else is kept in them.
const std::vector<std::string>& SoundFolders();

} // namespace soundgen
