#pragma once

// Reads every file of a data archive with the reader the program uses for its kind, the way the
// program opens it, and tells which files a reader refused. The kind of a file is chosen by a table
// of rules (folder, extension, and for keyword files the first word); a new kind of file is one more
// row there. Each file is read inside the base library's returning scope: what a reader reports is
// kept as the reason. References that a reader follows (a font table naming its fonts, an effect
// list its programs, a model its textures, a music configuration its tracks) are followed too, and
// one that leads nowhere fails the file that holds it.
//
// A checker makes its own OpenGL context (a hidden window of the platform layer's SDL backend) so
// that shader programs are compiled and linked by the driver, and a log facility that collects the
// reports, when no other facility exists. One checker at a time, on the main thread.

#include <memory>
#include <string>
#include <vector>

namespace datacheck {

enum class Status
{
    CHECKED,     // read to its end by its reader
    FAILED,      // refused or reported by its reader, or a reference of it leads nowhere
    UNCHECKED,   // a kind of file that has no reader yet
    UNREAD,      // nothing in the program will ever read it
    NOTICE       // shipped for its licence, never read
};

struct FileResult
{
    std::string path;     // inside the archive, lower-case
    std::string kind;
    Status status = Status::UNCHECKED;
    std::string reason;   // what failed (reports of the reader included), or why unchecked
};

struct Report
{
    std::vector<FileResult> files;   // in the archive's listing order

    // The failed and the never-read files: what makes a check fail.
    std::vector<const FileResult*> Findings() const;
    std::vector<const FileResult*> WithStatus(Status status) const;
    // One line per finding ("path: kind: reason"), then one per unchecked file.
    std::string Describe() const;
};

// Which archive of the program the files come from: the game data (and its patches) or the
// localisation pack.
enum class ArchiveKind
{
    GAME_DATA,
    LOCALIZATION
};

class DataChecker
{
public:
    DataChecker();
    ~DataChecker();
    DataChecker(const DataChecker&) = delete;
    DataChecker& operator=(const DataChecker&) = delete;

    // False when no OpenGL context could be made: shader programs are then listed as unchecked.
    bool HasGL() const;

    // Every file of the archive at archivePath. References resolve in the archive itself; with a
    // baseArchive (the game data beside a patch), in the base with the patch laid over it, as the
    // program sees them. A missing or unreadable archive gives one failed entry named after it.
    Report CheckArchive(const std::string& archivePath, ArchiveKind kind, const std::string& baseArchive = "");

private:
    struct State;
    std::unique_ptr<State> m_state;
};

const char* StatusName(Status status);

} // namespace datacheck
