/*
 * Runs the program's own readers over an archive's files and reports which ones are refused.
 * CheckArchive opens the archive, mounts it as a patch on a base archive when one is given, points
 * olk::g_vfs at the result and lists the archive's own files. FindRule picks the first row of
 * RULES that fits a path, and that row's function reads the file through a shared Context,
 * returning false with a reason. Log lines that arrive meanwhile through s_reports also fail the
 * file. Checks that need textures, shaders, models or skeletons depend on the GL context which the
 * DataChecker constructor tries to make, and fail with a reason when there is none.
 */
#include "tools/datacheck/DataCheck.h"
#include "tools/datacheck/ScreenReaders.h"
#include "tools/datacheck/ScriptReferences.h"
#include "tools/datacheck/ShippedTables.h"

#include "game/configdb/items/EquipmentTables.h"
#include "game/configdb/tables/EventRecords.h"
#include "game/configdb/tables/ExclamationRecords.h"
#include "game/configdb/tables/ExperienceRecords.h"
#include "game/configdb/items/ItemTables.h"
#include "game/configdb/tables/MissionRecords.h"
#include "game/configdb/tables/RaceRecords.h"
#include "game/configdb/items/SoundMaterial.h"
#include "game/configdb/tables/StrategicRecords.h"
#include "game/configdb/tables/TutorialList.h"
#include "game/configdb/tables/UnitRecords.h"
#include "game/shell/screens/CGUIMapList.h"
#include "game/shell/screens/COptionList.h"
#include "game/strat/core/CStratEvents.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/GLExtensions.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/gui/text/CGUIHyperElement.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/cursors/GUICursorFile.h"
#include "libvorrel/gui/cursors/GUICursorList.h"
#include "libvorrel/gui/cursors/GUICursors.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "libvorrel/multimedia/OGGFile.h"
#include "libvorrel/multimedia/WAVFile.h"
#include "libvorrel/render/images/DDSImage.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/images/TGAImage.h"
#include "libvorrel/render/images/TextureDesc.h"
#include "libvorrel/render/model/Animation.h"
#include "libvorrel/render/texanim/TexAnimVideoOgg.h"
#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/scene/rendering/Light.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/window/RenderManagers.h"
#include "tools/datacheck/AnimRules.h"
#include "tools/datacheck/MapRules.h"
#include "olk/CAString.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "platform/PlatGL.h"
#include "platform/PlatWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace datacheck {

namespace {

// What a kind's reader does with one file: true when it read the file; why tells what failed.
struct Context;
using CheckFunction = bool (*)(Context& context, const std::string& path, std::string& why);

// One row of the table of kinds. A file takes the first row whose folder is a prefix of its path,
// whose extension ends it and, for keyword files, whose first word is the file's first word; a file
// that no row takes is unchecked. A row without a check function gives its files the status it
// names: a kind with no reader yet (unchecked), a file nothing reads, a licence notice.
struct Rule
{
    // Rows of the other archive kind are skipped before anything else is compared, so a ".str"
    // file in the game data does not reach the string file reader.
    ArchiveKind archive;
    const char* folder;      // "" anywhere
    const char* extension;   // "" any; a full name ("languageindex.txt") matches that name only
    // Compared exactly, case included: "Cursor" does not take a file that begins with "cursor".
    // Two rows may share a folder and extension and differ in this word alone, as the skeleton
    // type and skeleton mask rows do.
    const char* header;      // first word of a keyword file; nullptr: not looked at
    // Text for the report only; no choice depends on it, so two rows may carry the same kind.
    const char* kind;
    // Null makes CheckArchive copy the row's status without opening the file for a check. When a
    // function is set, the status in the row is not looked at, and the result of the check
    // decides.
    CheckFunction check;
    Status otherwise;        // the status of a file that has no check function
    // CheckArchive tests the line ends only after the reader has accepted the file, so a refusal
    // by the reader keeps its own reason.
    bool keywordText;        // read by the keyword loader: CR LF line ends in the archive
};

// What the readers of one CheckArchive call share. It is built there once and handed to each check
// in turn, so whatever a check leaves in it is seen by the checks of later files.
struct Context
{
    olk::CVirtualFileSystem* fs = nullptr;   // what the program reads through (g_vfs)
    RenderManagers* managers = nullptr;      // null without a GL context
    // Null together with managers. The shader checks pass it on to SetEnabledKinds, but only after
    // Programs has shown that there is a context.
    const GLExtensions* extensions = nullptr;
    // Filled by CheckSquadFile and kept for the other squad files of the same archive, because
    // reading the tables again for each file would repeat the same work.
    std::unique_ptr<ShippedTables> tables;   // read at the first check that needs them
};

// Changes the ASCII capitals only, 'A' (65) to 'a' (97) and so on. Bytes above 127 stay as they
// are and the locale plays no part, so the result can be compared with the lower-case paths that
// ListFiles makes.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return text;
}

// Case counts here, so a path that may hold capitals goes through Lower first. The length test
// comes before the subtraction, which would wrap round for a text shorter than the tail.
bool EndsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Only '/' separates folders here; a name written with '\\' must go through ArchivePath first. A
// path without a slash is returned whole, as for files at the archive's root.
std::string FileName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Any answer of the file system other than 1 counts as absent.
bool Exists(Context& context, const std::string& path)
{
    return context.fs->FileExists(path.c_str()) == 1;
}

// True when the render managers are there; otherwise why says they are not.
bool HasManagers(Context& context, std::string& why)
{
    if (context.managers)
        return true;
    why = "no render managers";
    return false;
}

// The whole of a file through the file system; false when it cannot be opened.
bool ReadAll(olk::CVirtualFileSystem& fs, const std::string& path, std::string& bytes)
{
    // The handle is closed before the result is judged, so a short read does not leave it open.
    const int handle = fs.Open(path.c_str(), olk::VFS_READ, true);
    if (handle < 0)
        return false;
    // A negative length is taken as 0, for turning it straight into size_t would ask for a huge
    // buffer. An empty file therefore gives empty bytes and true, and no read is made.
    bytes.assign(size_t(std::max(fs.Length(handle), 0)), '\0');
    const int got = bytes.empty() ? 0 : fs.Read(handle, bytes.data(), int(bytes.size()));
    fs.Close(handle);
    // Fewer bytes than the stated length is a failure, since a truncated text or cursor could
    // otherwise be judged as if it were whole.
    return got == int(bytes.size());
}

// The tokens of a keyword file, comments left out; false when it cannot be opened.
bool Tokens(Context& context, const std::string& path, std::vector<std::string>& tokens)
{
    std::unique_ptr<Loader> loader(OpenLoader(context.fs, path.c_str()));
    if (!loader)
        return false;
    // Each token is copied into a string of its own, so the list stays usable after the loader is
    // destroyed at the return.
    while (const char* token = loader->ReadToken())
        tokens.emplace_back(token);
    return true;
}

// The file names that follow each occurrence of the word, skip tokens after it.
std::vector<std::string> NamesAfter(const std::vector<std::string>& tokens, const char* word, int skip)
{
    std::vector<std::string> names;
    // The bound keeps the index inside the list when the word stands near the end of the file;
    // such an occurrence gives no name. With the tokens MAIN, theme, a.ogg and skip 1, i is 0 and
    // the name is tokens[2]. For EFFECT, RANDOM, hit, b.ogg and skip 2 it is tokens[3].
    for (size_t i = 0; i + size_t(skip) + 1 < tokens.size(); ++i)
        if (tokens[i] == word)
            names.push_back(tokens[i + size_t(skip) + 1]);
    return names;
}

// False with why naming the first name that is not a file of the data.
bool AllExist(Context& context, const std::vector<std::string>& names, const char* what, std::string& why)
{
    // Names are looked up as given. A caller whose file may use capitals or backslashes converts
    // them beforehand, as CheckTextureAnimation does with ArchivePath. An empty list passes.
    for (const std::string& name : names) {
        if (!Exists(context, name)) {
            why = std::string(what) + " \"" + name + "\" is not in the data";
            return false;
        }
    }
    return true;
}

// ---- the readers, one a kind ---------------------------------------------------------------

bool CheckFontTable(Context& context, const std::string& path, std::string& why)
{
    std::vector<std::string> tokens;
    Tokens(context, path, tokens);
    // The named files are looked for before the reader runs, so that a missing font is reported by
    // its name and not merely as a wrong count further down.
    const std::vector<std::string> files = NamesAfter(tokens, "FILE", 0);
    if (!AllExist(context, files, "font file", why))
        return false;
    FontManager fonts;
    if (!fonts.Init(path.c_str())) {
        why = "the font table reader refused it";
        return false;
    }
    // Each FONT block adds one font after the built-in one; a block whose file does not open adds none.
    const int blocks = int(std::count(tokens.begin(), tokens.end(), std::string("FONT")));
    // Catches a font that exists but does not open, which Init alone does not refuse. Three FONT
    // blocks must give four fonts with the built-in one; if one block fails there are three, and
    // the reason reads "3 FONT blocks gave 2 fonts".
    if (fonts.GetFontCount() != blocks + 1) {
        why = std::to_string(blocks) + " FONT blocks gave " + std::to_string(fonts.GetFontCount() - 1) + " fonts";
        return false;
    }
    return true;
}

// The path is not passed to any reader, because FontManager opens its kerning list under a fixed
// name. A list stored elsewhere would leave this check reading a different file, so the path must
// equal that name before Init is called.
bool CheckKerningList(Context&, const std::string& path, std::string& why)
{
    if (path != FontManager::KERNING_LIST_FILE) {
        why = std::string("the fonts read their kerning list from ") + FontManager::KERNING_LIST_FILE + " only";
        return false;
    }
    FontManager fonts;
    fonts.Init(nullptr);   // the default font and the kerning list; no table
    if (fonts.GetKerningList().empty()) {
        why = "no KPAIR was read";
        return false;
    }
    return true;
}

bool CheckFont(Context&, const std::string& path, std::string& why)
{
    FontManager fonts;
    if (fonts.AddFont("check", path.c_str(), true) < 0) {
        why = "no font face could be opened on it";
        return false;
    }
    return true;
}

// Callers use the result only to learn whether there is a context to compile on; each then builds
// a ProgramManager of its own. The reason is set only when the managers are absent.
ProgramManager* Programs(Context& context, std::string& why)
{
    if (!context.managers)
        why = "no OpenGL context to compile on";
    return context.managers ? context.managers->programs.get() : nullptr;
}

// Every program the manager holds compiled and every combination linked.
bool ProgramsBuilt(const ProgramManager& programs, std::string& why)
{
    // Slots may be empty and entries may still be pending; neither is an error. A handle of 0 on
    // an entry that is no longer pending means that compiling was tried and gave nothing.
    for (uint32_t i = 0; i < programs.GetProgramSlotCount(); ++i) {
        const ProgramEntry* entry = programs.GetProgram(int(i));
        if (entry && !entry->pending && entry->handle == 0) {
            why = "program \"" + entry->fileName + "\" does not compile";
            return false;
        }
    }
    // A GLSL combination that did not link keeps no program object (the link reports why).
    for (uint32_t i = 0; i < programs.GetCombinationSlotCount(); ++i) {
        const ProgramCombination* combination = programs.GetCombination(int(i));
        // Only the GLSL mode is tested, because the other combinations have no linked program
        // object and a glProgram of 0 says nothing about them.
        if (combination && combination->mode == ProgramCombination::MODE_GLSL && !combination->pending
            && combination->glProgram == 0) {
            why = "a GLSL combination does not link";
            return false;
        }
    }
    return true;
}

bool CheckEffectList(Context& context, const std::string& path, std::string& why)
{
    // A manager of its own: the window's keeps what earlier files loaded.
    if (!Programs(context, why))
        return false;
    ProgramManager programs;
    programs.SetFileSystem(context.fs);
    programs.SetEnabledKinds(context.extensions, true, true, true, true);
    // A return of 0 says that the list was read, not that its programs work, which is why
    // ProgramsBuilt looks at the compiled result afterwards.
    if (programs.LoadEffectList(path.c_str()) != 0) {
        why = "the effect list reader refused it";
        return false;
    }
    return ProgramsBuilt(programs, why);
}

// Takes the quality's name out of the file name and loads it the way a quality is chosen, by name
// and path prefix. The tokens of the file are all taken as effect list paths, and each must exist
// before the load is tried, so that a missing list is named.
bool CheckQualityList(Context& context, const std::string& path, std::string& why)
{
    if (!Programs(context, why))
        return false;
    const std::string name = FileName(path);
    const std::string prefix = path.substr(0, path.size() - name.size()) + "configs_";
    // This test also protects the arithmetic below. "configs_" has 8 characters and ".list" has 5,
    // and they cannot overlap, so a name that passes has at least 13 and the length cannot wrap
    // round.
    if (name.rfind("configs_", 0) != 0 || !EndsWith(name, ".list")) {
        why = "quality lists are named configs_<quality>.list";
        return false;
    }
    // For "configs_high.list", 17 characters long, this takes 17 - 8 - 5 = 4 characters from
    // position 8, which is "high". The prefix keeps the folder and "configs_".
    const std::string quality = name.substr(8, name.size() - 8 - 5);
    std::vector<std::string> lists;
    Tokens(context, path, lists);
    if (!AllExist(context, lists, "effect list", why))
        return false;
    ProgramManager programs;
    programs.SetFileSystem(context.fs);
    programs.SetEnabledKinds(context.extensions, true, true, true, true);
    if (programs.LoadQuality(quality.c_str(), prefix.c_str()) != 0) {
        why = "the quality list reader refused it";
        return false;
    }
    return ProgramsBuilt(programs, why);
}

// The file name alone tells which kind of program to compile. A ".glsl" file counts as a vertex
// shader only when it ends in "_vs.glsl"; other names, ".frag" among them, fall to the last branch
// and compile as fragment shaders. A new extension in RULES needs a branch here unless it is a
// GLSL fragment shader.
bool CheckProgram(Context& context, const std::string& path, std::string& why)
{
    if (!Programs(context, why))
        return false;
    int kind = 0;
    if (EndsWith(path, ".vp"))
        kind = PK_ARB_VERTEX;
    else if (EndsWith(path, ".fp"))
        kind = PK_ARB_FRAGMENT;
    else if (EndsWith(path, ".vert") || EndsWith(path, "_vs.glsl"))
        kind = PK_GLSL_VERTEX;
    else
        kind = PK_GLSL_FRAGMENT;
    ProgramManager programs;
    programs.SetFileSystem(context.fs);
    programs.SetEnabledKinds(context.extensions, true, true, true, true);
    // A negative id means that the file was not taken in at all. A program that was taken in but
    // does not compile still has an id, and ProgramsBuilt finds it.
    const int id = programs.LoadProgram(kind, path.c_str());
    if (id < 0) {
        why = "the program reader refused it";
        return false;
    }
    return ProgramsBuilt(programs, why);
}

bool CheckProgramParameters(Context& context, const std::string& path, std::string& why)
{
    // The program's path is the description's path without the last five characters:
    // "glow.fp.desc" describes "glow.fp". The row in RULES lets only paths ending in ".desc" come
    // here, so the length cannot go below zero.
    const std::string program = path.substr(0, path.size() - std::strlen(".desc"));
    if (!Exists(context, program)) {
        why = "describes the program \"" + program + "\", which is not in the data";
        return false;
    }
    std::vector<ProgramLocalParameter> parameters;
    if (ReadProgramParameterFile(path.c_str(), parameters, context.fs) != 0) {
        why = "the program parameter reader refused it";
        return false;
    }
    return true;
}

// A sound file read whole (WAV) or decoded to its end (Ogg Vorbis).
bool ReadSound(Context& context, const std::string& path, std::string& why)
{
    if (EndsWith(Lower(path), ".ogg")) {
        OGGFile file(context.fs, path.c_str());
        // A format of 0 after a successful open is refused too, as a stream that cannot be played.
        if (!file.Open(true) || file.GetFormat() == 0) {
            why = "not an Ogg Vorbis stream";
            return false;
        }
        std::vector<uint8_t> samples(65536);
        unsigned total = 0;
        // Decoding goes on until Read gives 0, so that the whole stream is worked through and not
        // just its header. The samples are overwritten on each turn, and only their total is kept,
        // to tell a stream with sound from one that yields nothing.
        while (unsigned got = file.Read(samples.data(), unsigned(samples.size())))
            total += got;
        if (total == 0) {
            why = "no samples decoded";
            return false;
        }
        return true;
    }
    WAVFile file(context.fs, path.c_str());
    if (!file.LoadWhole() || file.GetFormat() == 0) {
        why = "not a WAV file the sound engine plays";
        return false;
    }
    return true;
}

bool CheckSound(Context& context, const std::string& path, std::string& why)
{
    return ReadSound(context, path, why);
}

// The configuration reader is run first, then each track it names is looked up and decoded. A
// music file is thus checked here as well as under its own row, so that a configuration fails when
// one of its tracks is bad.
bool CheckMusicConfig(Context& context, const std::string& path, std::string& why)
{
    std::vector<std::string> tokens;
    Tokens(context, path, tokens);
    MusicEngine music;
    if (!music.LoadConfig(olk::CAString(path.c_str()))) {
        why = "the music configuration reader refused it";
        return false;
    }
    // MAIN <name> <file>; EFFECT RANDOM|NOTRANDOM <name> <file>.
    std::vector<std::string> files = NamesAfter(tokens, "MAIN", 1);
    for (const std::string& file : NamesAfter(tokens, "EFFECT", 2))
        files.push_back(file);
    for (const std::string& file : files) {
        // Archive paths are lower case while a configuration may spell names with capitals, so the
        // lower-case form is looked up and the original spelling is kept for the message.
        const std::string inner = Lower(file);
        std::string soundWhy;
        // ReadSound runs only when the track exists. Its reason goes into a separate string,
        // because the final message must name the track as well.
        if (!Exists(context, inner) || !ReadSound(context, inner, soundWhy)) {
            why = "track \"" + file + "\" " + (Exists(context, inner) ? soundWhy : std::string("is not in the data"));
            return false;
        }
    }
    return true;
}

// The extension picks the reader: ".dds" the DDS one, anything else the TGA one. A new image
// extension in RULES would be read as TGA until it gets a branch here.
bool CheckImage(Context&, const std::string& path, std::string& why)
{
    std::unique_ptr<RawImageBase> image;
    if (EndsWith(Lower(path), ".dds"))
        image = std::make_unique<DDSImage>();
    else
        image = std::make_unique<TGAImage>();
    if (image->Load(path.c_str(), true, 0, false) < 0) {
        why = "the image reader refused it";
        return false;
    }
    return true;
}

// A texture as a material's stage makes it: false when no texture animation can be made on the file.
bool MakeTexture(Context& context, const std::string& path)
{
    // The managers are used without a test, so callers must have made sure of them.
    // CheckTextureAnimation does so itself, and CheckModel does before it calls TexturesComplete.
    TexAnimManager& animations = *context.managers->texAnims;
    TextureDesc desc(context.managers->textures.get());
    desc.fileName = path;
    TexAnimBasic* animation = animations.GetTexAnim(desc, false);
    if (!animation)
        return false;
    // Only the making is tested, so the reference is given back at once; otherwise each texture
    // checked would stay in use until the managers are destroyed.
    animations.ReleaseTexAnim(animation);
    return true;
}

// A path as a list or definition names it, the way the archive finds it.
std::string ArchivePath(std::string name)
{
    // "Tactical\\Video\\A.OGV" becomes "tactical/video/a.ogv", the form in which ListFiles gives
    // paths.
    std::replace(name.begin(), name.end(), '\\', '/');
    return Lower(name);
}

// Serves both ".anim" scripts and ".video" definitions. For a video the files it names are looked
// up first, which gives a clearer reason than a refused definition; then either kind goes through
// MakeTexture.
bool CheckTextureAnimation(Context& context, const std::string& path, std::string& why)
{
    if (!context.managers) {
        why = "no OpenGL context to make textures on";
        return false;
    }
    // A video definition's Ogg file (and its sound, when it names one) must be in the data.
    if (EndsWith(Lower(path), ".video")) {
        std::vector<std::string> tokens;
        Tokens(context, path, tokens);
        std::vector<std::string> files = NamesAfter(tokens, "OGG_FILE", 0);
        for (const std::string& file : NamesAfter(tokens, "AUDIO_FILE", 0))
            files.push_back(file);
        for (std::string& file : files)
            file = ArchivePath(file);
        if (!AllExist(context, files, "video file", why))
            return false;
    }
    if (!MakeTexture(context, path)) {
        why = "the texture animation reader refused it";
        return false;
    }
    return true;
}

// The time that VideoClock returns. It is static because the video texture takes a plain function
// without arguments as its clock, so there is no object to hold the time.
uint64_t s_videoClock = 0;
uint64_t VideoClock()
{
    return s_videoClock;
}

// An Ogg Theora video played to its end by the video texture, frame by frame on this thread with a
// clock of the check's own: it must open and give at least one frame.
bool CheckVideo(Context& context, const std::string& path, std::string& why)
{
    if (!context.managers) {
        why = "no OpenGL context to play it into";
        return false;
    }
    // The video texture reads its settings from a definition block, so one is put together in
    // memory around the path. The output is a small 16 by 16 texture, as only the decoding matters
    // here, and LOOP 0 lets the video reach an end.
    const std::string definition = "VIDEO_ANIMATION \"check\"\r\nOGG_FILE \"" + path +
                                   "\"\r\nLOOP 0\r\nTEXTURE_OPTIONS\r\nWIDTH 16\r\nHEIGHT 16\r\nFORMAT RGB8\r\n"
                                   "END_OF_TEXTURE_OPTIONS\r\nEND_OF_VIDEO_ANIMATION\r\n";
    // Both settings belong to the class and not to one video, so they must be in force before the
    // video is built and must be put back afterwards.
    TexAnimVideoOgg::SetDecoderThreads(false);
    TexAnimVideoOgg::SetWallClock(&VideoClock);
    s_videoClock = 1000000;
    int frames = 0;
    bool opened = false;
    bool ended = false;
    {
        // The inner block destroys the video while the threads are still off and the clock is
        // still set. If it lived on to the end of the function, it would be torn down under the
        // restored settings.
        TexAnimVideoOgg video(context.managers->texAnims.get());
        TextLoader loader(definition.c_str());
        opened = video.ReadDefinition(&loader) == 0 && video.IsFileOpen();
        // The limit on passes keeps a stream that never reports its end from hanging the whole
        // run. Such a stream leaves the loop after 100000 passes with ended false and is refused
        // as not ending.
        for (int pass = 0; opened && pass < 100000 && !video.HasEnded(); ++pass) {
            video.DecodePass();
            if (video.IsFrameReady()) {
                // Time moves only when a frame is waiting. Each ready frame gets a step of 1000 on
                // the clock, so playback goes as fast as the decoding allows and the outcome does
                // not depend on the machine's speed.
                s_videoClock += 1000;
                video.Advance(0.0f);
            }
        }
        // The counts are copied out because the video is gone after this block.
        frames = video.GetUploadedFrames();
        ended = video.HasEnded();
    }
    TexAnimVideoOgg::SetDecoderThreads(true);
    TexAnimVideoOgg::SetWallClock(nullptr);
    if (!opened) {
        why = "not an Ogg Theora stream the video texture opens";
        return false;
    }
    if (frames == 0 || !ended) {
        why = frames == 0 ? "no frame decoded" : "the video does not end";
        return false;
    }
    return true;
}

// The textures that the TEXTURE blocks of a model's materials name: each must be in the data and make
// a texture. (A material whose texture cannot be made is kept without textures, silently.)
bool TexturesComplete(Context& context, const std::vector<std::string>& tokens, std::string& why)
{
    // The name is taken by value since its backslashes are replaced. The message shows it with
    // forward slashes but in its original case, while the lookup uses the lower-case form.
    for (std::string name : NamesAfter(tokens, "FILE_NAME", 0)) {
        std::replace(name.begin(), name.end(), '\\', '/');
        const std::string inner = Lower(name);
        if (!Exists(context, inner)) {
            why = "a material names the texture \"" + name + "\", which is not in the data";
            return false;
        }
        if (!MakeTexture(context, inner)) {
            why = "a material names the texture \"" + name + "\", which makes no texture";
            return false;
        }
    }
    return true;
}

// Reads the file twice. The first pass builds the model through the model manager; the second
// takes the raw tokens and checks the textures, because the model loads even when a material's
// texture could not be made.
bool CheckModel(Context& context, const std::string& path, std::string& why)
{
    if (!context.managers) {
        why = "no OpenGL context for its materials";
        return false;
    }
    std::unique_ptr<Loader> loader(OpenLoader(context.fs, path.c_str()));
    if (!loader)
        return false;
    // The keywords carry the model manager's own kind numbers, so the value that ReadKeyword gives
    // can go straight to Create. A first word that is neither of the two must give no model there.
    KeywordTable table({{BasicModelBase::KIND_MODEL, "MODEL"}, {BasicModelBase::KIND_DUMMY_MODEL, "DUMMY_MODEL"}});
    loader->SetKeywordTable(table);
    const int kind = loader->ReadKeyword();
    ModelManager& models = *context.managers->models;
    BasicModelBase* model = models.Create(kind, false);
    if (!model) {
        why = "not a MODEL or DUMMY_MODEL file";
        return false;
    }
    model->SetName(path.c_str());
    const int result = model->Load(*loader);
    // The result is kept instead of returning at once, so that the model is released after a
    // failed load too.
    bool complete = result == 0;
    if (!complete)
        why = "the model reader refused it";
    models.ReleaseModel(model, true);
    // Frees what the model pulled in once nothing uses it, so that resources do not pile up over
    // an archive with many models.
    context.managers->PurgeUnused();
    if (complete) {
        std::vector<std::string> tokens;
        Tokens(context, path, tokens);
        complete = TexturesComplete(context, tokens, why);
    }
    return complete;
}

bool CheckSkeleton(Context& context, const std::string& path, std::string& why)
{
    if (!HasManagers(context, why))
        return false;
    BasicSkeleton* skeleton = context.managers->skeletons->LoadSkeleton(path.c_str(), false);
    if (!skeleton) {
        why = "the skeleton reader refused it";
        return false;
    }
    // The skeleton came from the manager and must go back to it; a skeleton left unreleased would
    // stay loaded for the files that follow.
    context.managers->skeletons->ReleaseSkeleton(skeleton);
    return true;
}

bool CheckAnimation(Context& context, const std::string& path, std::string& why)
{
    std::unique_ptr<Loader> loader(OpenLoader(context.fs, path.c_str()));
    if (!loader)
        return false;
    KeywordTable table({{1, "ANIMATION"}});
    loader->SetKeywordTable(table);
    Animation animation;
    // ReadKeyword consumes the word ANIMATION, and Load goes on from there. When the first word is
    // another one, Load is not called at all.
    if (loader->ReadKeyword() != 1 || animation.Load(*loader) != 0) {
        why = "the animation reader refused it";
        return false;
    }
    return true;
}

bool CheckLanguageIndex(Context& context, const std::string& path, std::string& why)
{
    std::unique_ptr<Loader> loader(OpenLoader(context.fs, path.c_str()));
    if (!loader)
        return false;
    LocalizationPack pack("", nullptr);
    if (pack.ReadLanguageIndex(*loader) != 0) {
        why = "the language index reader refused it";
        return false;
    }
    // The index is only as good as the files it lists, so each language's files are looked up, in
    // lower case, and the first missing one is named.
    for (int i = 0; i < pack.GetLanguageCount(); ++i)
        for (const olk::CAString& file : pack.GetLanguage(i).fileNames)
            if (!Exists(context, Lower(file.c_str()))) {
                why = std::string("string file \"") + file.c_str() + "\" is not in the pack";
                return false;
            }
    return true;
}

// Goes past the reader: a file whose records are sound can still hold a text that a screen cannot
// lay out, so each text is parsed as hypertext and the first broken one is named by its key and
// package.
bool CheckStringFile(Context& context, const std::string& path, std::string& why)
{
    std::unique_ptr<Loader> loader(OpenLoader(context.fs, path.c_str()));
    if (!loader)
        return false;
    LocalizationLanguage language;
    if (LocalizationPack::ReadStringFile(*loader, language) != 0) {
        why = "the string file reader refused it";
        return false;
    }
    // Screens lay their texts out as hypertext: each text's markup must parse.
    for (const auto& package : language.packages) {
        for (const LocalizationString& entry : package->entries) {
            // An empty text has no markup to break and is passed over.
            if (entry.text.IsEmpty())
                continue;
            CGUIHyperDocument document;
            // A new document for each text, so that nothing left by one parse can affect the next.
            document.SetSource(entry.text);
            document.SetStyle(HyperStyle());
            if (document.Parse(false, false) < 0) {
                why = std::string("text \"") + entry.key.c_str() + "\" of package \"" + package->name.c_str()
                      + "\" is broken hypertext";
                return false;
            }
        }
    }
    return true;
}

bool CheckCamera(Context&, const std::string& path, std::string& why)
{
    SceneCamera camera;
    // The camera is given a viewport before the load, so that it has a picture size with a valid
    // aspect, here 640 by 480 or 4 to 3.
    camera.SetViewport(0, 0, 640, 480);
    if (camera.LoadFromFile(path.c_str()) != 0) {
        why = "the camera reader refused it";
        return false;
    }
    return true;
}

// A run of LIGHT records to the end of the file.
bool CheckLights(Context& context, const std::string& path, std::string& why)
{
    std::unique_ptr<Loader> loader(OpenLoader(context.fs, path.c_str()));
    if (!loader)
        return false;
    for (int count = 1;; ++count) {
        // Looks one token ahead to tell the end of the file from another record, then pushes the
        // token back so that Load sees the record from its first word. Without the push back each
        // record would lose its keyword.
        if (!loader->ReadToken())
            return count > 1;
        loader->PushBack();
        Light light;
        if (light.Load(*loader) != 0) {
            why = "LIGHT record " + std::to_string(count) + " was refused";
            return false;
        }
    }
}

bool CheckConfigFile(Context& context, const std::string& path, std::string& why)
{
    ConfigFile config;
    if (config.LoadAnyRoot(context.fs, path.c_str(), -1) != 0) {
        why = "the configuration reader refused it";
        return false;
    }
    return true;
}

// ---- the map and animation libraries' rules --------------------------------------------------------

// A rule that reads the file through the file system alone (the tactical maps' files, the animation
// parameter list).
template <bool (*RULE)(olk::CVirtualFileSystem* fs, const std::string& path, std::string& why)>
bool OnFiles(Context& context, const std::string& path, std::string& why)
{
    // The rule is a template argument, so each rule gives a separate function with the signature
    // of CheckFunction, and RULES can hold it as a plain pointer.
    return RULE(context.fs, path, why);
}

// A rule of the animation library that reads with the engine skeletons: skeleton types, their masks
// and packs, ragdoll bodies, and the sub-race and head tables (read as any table, every row's
// skeleton naming a type of the data). None without the render managers.
template <bool (*RULE)(olk::CVirtualFileSystem* fs, SkeletonManager* skeletons, const std::string& path,
                       std::string& why)>
bool WithSkeletons(Context& context, const std::string& path, std::string& why)
{
    // The skeleton manager belongs to the render managers, so the test must come before it is
    // fetched; without a GL context these files fail with "no render managers".
    if (!HasManagers(context, why))
        return false;
    return RULE(context.fs, context.managers->skeletons.get(), path, why);
}

// A particle system or group as the particle manager loads it, the members of a group with it.
bool CheckParticle(Context& context, const std::string& path, std::string& why)
{
    if (!context.managers) {
        why = "no OpenGL context for its materials";
        return false;
    }
    ParticleManager& particles = *context.managers->particles;
    BasicModelBase* system = particles.LoadParticle(path.c_str(), true, false);
    if (!system) {
        why = "the particle reader refused it";
        return false;
    }
    // The release comes before the purge, because PurgeUnused can only free what nothing refers to
    // any more.
    particles.ReleaseParticle(system);
    context.managers->PurgeUnused();
    return true;
}

// ---- cursors and GUI definitions ---------------------------------------------------------------

// The text after the last '.' of the file name, as given (the cursor set compares it case-sensitively).
std::string Extension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    // A dot counts only in the last part of the path: "v1.2/arrow" has its last dot before the
    // slash and gives "". A name without a dot gives "" as well, and "arrow.cur" gives "cur".
    return dot == std::string::npos || (slash != std::string::npos && slash > dot) ? "" : path.substr(dot + 1);
}

// A ".cur" or ".ani" file through the decoder the system cursor set uses; false when it refuses.
bool DecodeCursor(Context& context, const std::string& path, std::string& why)
{
    std::string bytes;
    if (!ReadAll(*context.fs, path, bytes)) {
        why = "cannot be opened";
        return false;
    }
    CursorFileData decoded;
    // The file is decoded from memory; bytes owns the data and must outlive the call. An ".ani"
    // file goes to the animated decoder and any other to the static one.
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const int result = EndsWith(Lower(path), ".ani") ? DecodeAnimatedCursor(data, bytes.size(), path.c_str(), decoded)
                                                     : DecodeStaticCursor(data, bytes.size(), 0, path.c_str(), decoded);
    if (result != 0)
        why = "the cursor reader refused it";
    return result == 0;
}

bool CheckCursorFile(Context& context, const std::string& path, std::string& why)
{
    return DecodeCursor(context, path, why);
}

bool ReadCursorEntries(Context& context, const std::string& path, std::vector<SubCursor>& entries, std::string& why)
{
    if (LoadCursorList(context.fs, path.c_str(), entries) != 0) {
        why = "the cursor list reader refused it";
        return false;
    }
    return true;
}

// Names both the entry and its file, since many entries share one list and the report carries only
// the path of the list.
std::string CursorWhy(const SubCursor& entry, const std::string& what)
{
    return std::string("cursor \"") + entry.name.c_str() + "\": \"" + entry.file.c_str() + "\" " + what;
}

// The system cursor list: every entry becomes a cursor, so each names a ".cur" or ".ani" file (the
// extension in lower case) that is in the data and decodes, and there are no more than the set's slots.
bool CheckSystemCursorList(Context& context, const std::string& path, std::string& why)
{
    std::vector<SubCursor> entries;
    if (!ReadCursorEntries(context, path, entries, why))
        return false;
    // Tested before the entries are decoded: a list that is too long is refused however good its
    // files are.
    if (entries.size() > size_t(CWinCursorSet::SLOTS)) {
        why = std::to_string(entries.size()) + " cursors, more than the " + std::to_string(CWinCursorSet::SLOTS) +
              " a cursor set holds";
        return false;
    }
    for (const SubCursor& entry : entries) {
        // The extension is taken from the name as written, before ArchivePath lowers it.
        // "Arrow.CUR" is refused here although the archive would find the file, because the cursor
        // set compares the extension with its case.
        const std::string extension = Extension(entry.file.c_str());
        if (extension != "cur" && extension != "ani") {
            why = CursorWhy(entry, "is not a .cur or .ani file");
            return false;
        }
        const std::string inner = ArchivePath(entry.file.c_str());
        if (!Exists(context, inner)) {
            why = CursorWhy(entry, "is not in the data");
            return false;
        }
        // The decoder's reason is dropped for one that names the entry.
        std::string cursorWhy;
        if (!DecodeCursor(context, inner, cursorWhy)) {
            why = CursorWhy(entry, "does not read as a cursor");
            return false;
        }
    }
    return true;
}

// The texture cursor list: each entry names an image that makes a texture.
bool CheckTextureCursorList(Context& context, const std::string& path, std::string& why)
{
    std::vector<SubCursor> entries;
    if (!ReadCursorEntries(context, path, entries, why))
        return false;
    if (!context.managers) {
        why = "no OpenGL context to make textures on";
        return false;
    }
    TextureManager& textures = *context.managers->textures;
    for (const SubCursor& entry : entries) {
        const std::string inner = ArchivePath(entry.file.c_str());
        if (!Exists(context, inner)) {
            why = CursorWhy(entry, "is not in the data");
            return false;
        }
        // A texture number of 0 is valid; only negative values mean failure.
        const int texture = textures.LoadTexture(inner.c_str());
        if (texture < 0) {
            why = CursorWhy(entry, "makes no texture");
            return false;
        }
        // Released within the loop, so at most one cursor texture of the list is held by this
        // check at a time.
        textures.ReleaseTexture(texture, true);
    }
    return true;
}

// A configuration table read as the configuration database reads it.
template <class Table>
bool CheckConfigTable(Context& context, const std::string& path, std::string& why)
{
    // The table lives only for this call and its rows are thrown away. Each table class gives a
    // function of its own, so a new table that has LoadFile needs only a row in RULES.
    Table table;
    const int result = table.LoadFile(context.fs, path.c_str(), 1);
    if (result != 0) {
        why = "the configuration table reader refused it (record error " + std::to_string(result) + ")";
        return false;
    }
    return true;
}

// The story lists of the strategic game, read with the template content as the game reads them:
// every trigger keyword must be known and every event name a row of the Event table.
constexpr const char* EVENT_TABLE = "strategic/configs/stratgame/event/event.txt";

bool CheckEventName(const CEventTable& events, const olk::CAString& name, std::string& why)
{
    // FindByName gives a row index, so 0 is a hit and a negative value means that there is no such
    // row.
    if (events.FindByName(name.c_str()) >= 0)
        return true;
    why = std::string("event \"") + name.c_str() + "\" is not a row of the Event table";
    return false;
}

// True when a record reader's result is 0; otherwise why tells the record error.
bool RecordsRead(int result, std::string& why)
{
    if (result == 0)
        return true;
    why = "the record reader refused it (record error " + std::to_string(result) + ")";
    return false;
}

// A story list read with the template content, and the Event table its names are looked up in.
template <class List>
bool ReadStoryList(Context& context, const std::string& path, List& list, CEventTable& events, std::string& why)
{
    olk::CAString name;
    name = path.c_str();
    if (!RecordsRead(LoadRecordFile(context.fs, name, list, lsmTemplate), why))
        return false;
    // Only the list's own result decides whether this function succeeds; the Event table is judged
    // by its own row in RULES.
    events.LoadFile(context.fs, EVENT_TABLE, 1);
    return true;
}

bool CheckStratEvents(Context& context, const std::string& path, std::string& why)
{
    CStratEventList list;
    CEventTable events;
    if (!ReadStoryList(context, path, list, events, why))
        return false;
    for (const SubStratEvent& event : list) {
        // The reader keeps an unknown trigger word and marks it, so the list loads without an
        // error and the mark has to be looked for here.
        if (event.triggerKind == TRIGGER_UNKNOWN) {
            why = std::string("event \"") + event.name.c_str() + "\" has the unknown trigger \"" +
                  event.trigger.c_str() + "\"";
            return false;
        }
        // The event's own name must be a row, and so must its predecessor, unless that holds
        // NO_PREDECESSOR_EVENT, the mark for having none, which is not looked up.
        if (!CheckEventName(events, event.name, why) ||
            (event.event != NO_PREDECESSOR_EVENT && !CheckEventName(events, event.event, why)))
            return false;
    }
    return true;
}

bool CheckStoryMissions(Context& context, const std::string& path, std::string& why)
{
    CMissionList list;
    CEventTable events;
    if (!ReadStoryList(context, path, list, events, why))
        return false;
    // The first entry whose event is missing ends the check; CheckEventName has then already set
    // the reason.
    for (const SubMissionList& entry : list)
        if (!CheckEventName(events, entry._event_name, why))
            return false;
    return true;
}

// The mission's named events, read as the mission object reads them: every event has a name, and no
// two share one (an event is found by the first of its name).
bool CheckTactEvents(Context& context, const std::string& path, std::string& why)
{
    TactEvent events;
    if (!RecordsRead(events.LoadFile(context.fs, olk::CAString(path.c_str())), why))
        return false;
    for (size_t i = 0; i < events.events.size(); ++i) {
        const SubTactEvent& event = events.events[i];
        // Tested before the search for doubles, so that two events without names are reported as
        // nameless and not as sharing a name. The id is used in the message, there being no name
        // to show.
        if (event._event_name.IsEmpty()) {
            why = "event " + std::to_string(event.id) + " has no name";
            return false;
        }
        // The search returns the first event of that name. If events 0 and 2 are both called
        // "alarm", the lookup for i = 2 gives 0, which differs from 2, and the second one is
        // reported.
        if (events.FindByName(event._event_name.c_str()) != int(i)) {
            why = std::string("event \"") + event._event_name.c_str() + "\" is named twice";
            return false;
        }
    }
    return true;
}

// The mission's cutscene list with the scripts it names, read as the cutscene performer reads them;
// its events, script files, actors and lines must resolve, and each script must end.
bool CheckCutsceneList(Context& context, const std::string& path, std::string& why)
{
    // These tables belong to this call and are apart from the ones in the context that the squad
    // files share.
    ShippedTables tables;
    const std::vector<std::string> failed = LoadShippedTables(context.fs, tables);
    if (!failed.empty()) {
        why = "the tables its scripts name do not read: " + failed.front();
        return false;
    }
    ShippedScripts scripts;
    // The mission's events are read before the references are compared, since the scripts refer to
    // them by name.
    scripts.tactEvents.LoadFile(context.fs, olk::CAString(TactEvent::FILE_NAME));
    scripts.cutscenes = std::make_unique<CCutscenePerformer>(nullptr);
    if (!RecordsRead(scripts.cutscenes->ReadList(context.fs, path.c_str()), why))
        return false;
    // Gives a list of all the references that do not resolve, but only the first goes into the
    // reason; after it is mended, the next run shows the next one.
    const std::vector<std::string> dangling = DanglingScriptReferences(tables, scripts, context.fs);
    if (!dangling.empty()) {
        why = dangling.front();
        return false;
    }
    return true;
}

// A squad file (a unit definition that the Unit_Phase table names, or a built-in squad) read as the
// game reads it: an owning squad of soldiers whose items the Equipment table has.
bool CheckSquadFile(Context& context, const std::string& path, std::string& why)
{
    // The first squad file pays for reading the tables, and later ones find them here.
    if (!context.tables) {
        context.tables = std::make_unique<ShippedTables>();
        const std::vector<std::string> failed = LoadShippedTables(context.fs, *context.tables);
        if (!failed.empty()) {
            // Dropped on failure, so that a half-read set is not taken for a complete one by the
            // next squad file. That file tries again and fails with the same kind of reason, not
            // with false errors about missing items.
            context.tables.reset();
            why = "the tables its soldiers name do not read: " + failed.front();
            return false;
        }
    }
    // The checker answers with a text, and an empty one means that the squad is in order, so the
    // reason doubles as the result.
    why = CheckUnitDefinition(*context.tables, context.fs, path, nullptr);
    return why.empty();
}

// A window definition read by the GUI definition reader; the skin models and sounds it names must be
// in the data.
bool CheckGUIDefinition(Context& context, const std::string& path, std::string& why)
{
    // A window that reads custom blocks of its own is read by its class, or by a stand-in that reads
    // the same blocks.
    std::unique_ptr<CGUIWnd> reader = MakeScreenReader(path);
    CGUIWnd& window = *reader;
    if (window.LoadDefinition(path.c_str()) != 0) {
        // The custom blocks are listed in the reason to help tell a misspelt keyword from a block
        // that this window does not read.
        const std::string blocks = CustomBlocksOf(path);
        why = "the GUI definition reader refused it (custom blocks this window reads: " +
              (blocks.empty() ? std::string("none") : blocks) + ")";
        return false;
    }
    std::vector<std::string> tokens;
    Tokens(context, path, tokens);
    // The reader's success does not show that the skin files exist, so the names are taken from
    // the tokens again. A new keyword that names a model or a sound must be added to these lists
    // to be covered.
    for (const char* keyword : {"MODEL0", "MODEL1", "MODEL2"})
        for (const std::string& name : NamesAfter(tokens, keyword, 0))
            if (!Exists(context, ArchivePath(name))) {
                why = "skin model \"" + name + "\" is not in the data";
                return false;
            }
    for (const char* keyword : {"SOUND_CLICK", "SOUND_PRESS", "SOUND_MOUSE_OVER_GAINED"})
        for (const std::string& name : NamesAfter(tokens, keyword, 0))
            if (!Exists(context, ArchivePath(name))) {
                why = "sound \"" + name + "\" is not in the data";
                return false;
            }
    return true;
}

// The table of kinds. The localisation pack's rules come first: its files sit at the archive's root.
const Rule RULES[] = {
    {ArchiveKind::LOCALIZATION, "", "languageindex.txt", nullptr, "language index", CheckLanguageIndex, Status::CHECKED, true},
    {ArchiveKind::LOCALIZATION, "", ".str", nullptr, "string file", CheckStringFile, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "tactical/anims/", "animparams.txt", "ANIM_PARAMS", "animation parameter list", OnFiles<animrules::CheckParams>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "tactical/anims/", ".txt", "HUMANOID_SKELETON_TYPE", "skeleton type", WithSkeletons<animrules::CheckTypeFile>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "tactical/anims/", ".txt", "SKELETON_TYPE", "skeleton type", WithSkeletons<animrules::CheckTypeFile>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "tactical/anims/", ".txt", "SKELETON_MASK", "skeleton mask", WithSkeletons<animrules::CheckTypeFile>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "tactical/anims/", ".animpack", nullptr, "animation pack", WithSkeletons<animrules::CheckTypeFile>, Status::CHECKED, false},
    {ArchiveKind::GAME_DATA, "tactical/anims/", ".txt", "BEGIN_BODY", "ragdoll body", WithSkeletons<animrules::CheckBody>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/fonts/", ".txt", "FONT_TABLE", "font table", CheckFontTable, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", ".txt", "KERNING_PAIRS", "kerning list", CheckKerningList, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", ".ttf", nullptr, "font", CheckFont, Status::CHECKED, false},
    {ArchiveKind::GAME_DATA, "share/fonts/", "-license.txt", nullptr, "licence of the fonts", nullptr, Status::NOTICE, false},
    {ArchiveKind::GAME_DATA, "share/configs/shaders/", ".list", nullptr, "shader quality list", CheckQualityList, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", ".txt", "EFFECT_LIST", "effect list", CheckEffectList, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", ".desc", nullptr, "program parameters", CheckProgramParameters, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", ".vp", nullptr, "ARB vertex program", CheckProgram, Status::CHECKED, false},
    {ArchiveKind::GAME_DATA, "", ".fp", nullptr, "ARB fragment program", CheckProgram, Status::CHECKED, false},
    {ArchiveKind::GAME_DATA, "", ".vert", nullptr, "GLSL vertex shader", CheckProgram, Status::CHECKED, false},
    {ArchiveKind::GAME_DATA, "", ".frag", nullptr, "GLSL fragment shader", CheckProgram, Status::CHECKED, false},
    {ArchiveKind::GAME_DATA, "", ".glsl", nullptr, "GLSL shader (_vs vertex, _fs fragment)", CheckProgram, Status::CHECKED, false},
    {ArchiveKind::GAME_DATA, "", ".txt", "MUSIC_CONFIG", "music configuration", CheckMusicConfig, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", ".wav", nullptr, "WAV sound", CheckSound, Status::CHECKED, false},
    {ArchiveKind::GAME_DATA, "", ".ogg", nullptr, "Ogg Vorbis sound", CheckSound, Status::CHECKED, false},
    {ArchiveKind::GAME_DATA, "", ".dds", nullptr, "DDS image", CheckImage, Status::CHECKED, false},
    {ArchiveKind::GAME_DATA, "", ".tga", nullptr, "TGA image", CheckImage, Status::CHECKED, false},
    {ArchiveKind::GAME_DATA, "", ".anim", nullptr, "texture animation script", CheckTextureAnimation, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", ".video", nullptr, "video texture", CheckTextureAnimation, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", ".ogv", nullptr, "Ogg Theora video", CheckVideo, Status::CHECKED, false},
    {ArchiveKind::GAME_DATA, "", "", "MODEL", "model", CheckModel, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", "", "DUMMY_MODEL", "dummy model", CheckModel, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", "", "SKELETON", "skeleton", CheckSkeleton, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", "", "ANIMATION", "animation", CheckAnimation, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", "", "CAMERA", "camera", CheckCamera, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", "", "LIGHT", "light records", CheckLights, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", "", "PARTICLE", "particle system", CheckParticle, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", "", "PARTICLEGR", "particle group", CheckParticle, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", "", "CONFIG_VERSION", "components configuration", OnFiles<maprules::CheckComponentsConfig>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", "", "COMPONENTS_CONFIG", "components configuration", OnFiles<maprules::CheckComponentsConfig>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", ".bspt", "BSPTREE", "scene collision tree", OnFiles<maprules::CheckSavedTree>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", ".mat", "MATERIAL_LIST", "scene material list", OnFiles<maprules::CheckSceneMaterials>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", "", "BSPTREE", "collision and platform file", OnFiles<maprules::CheckPlatformFile>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", "", "SCENE_CONFIG_FILE", "scene configuration", OnFiles<maprules::CheckSceneConfig>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", "", "SCENE", "saved scene", OnFiles<maprules::CheckSavedScene>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", "", "LIST_OF_PLATFORMS", "saved platform list", OnFiles<maprules::CheckSavedPlatformList>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", "", "NodeInfo", "saved node information", OnFiles<maprules::CheckNodeInfo>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", "", "AreasMng", "saved area set", OnFiles<maprules::CheckAreaSet>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", "", "CAMERA_LIMITS", "camera limits and area models", OnFiles<maprules::CheckLimitsAndAreas>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", ".cfg", nullptr, "configuration", CheckConfigFile, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/cursors/", "cursor.txt", "Cursor", "system cursor list", CheckSystemCursorList, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/cursors/", "soft_cursor.txt", "Cursor", "texture cursor list", CheckTextureCursorList, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", ".txt", "Cursor", "cursor list", nullptr, Status::UNREAD, true},
    {ArchiveKind::GAME_DATA, "", ".cur", nullptr, "static cursor", CheckCursorFile, Status::CHECKED, false},
    {ArchiveKind::GAME_DATA, "", ".ani", nullptr, "animated cursor", CheckCursorFile, Status::CHECKED, false},
    {ArchiveKind::GAME_DATA, "share/configs/units/", "race.txt", "Race", "race table", CheckConfigTable<CRaceTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/", "subrace.txt", "SubRace", "sub-race table", WithSkeletons<animrules::CheckSubRaceSkeletons>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/", "head.txt", "Head", "head table", WithSkeletons<animrules::CheckHeadSkeletons>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/", "arm.txt", "Arm", "arm table", CheckConfigTable<CArmTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/", "leg.txt", "Leg", "leg table", CheckConfigTable<CLegTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/", "actor.txt", "Actor", "actor table", CheckConfigTable<CActorTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/", "armour_sr.txt", "Armour_sr", "armour look table", CheckConfigTable<CArmourSrTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/", "troopname.txt", "TroopName", "troop name table", CheckConfigTable<CTroopNameTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/", "dettype.txt", "DetType", "detector type table", CheckConfigTable<CDetTypeTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/", "det_const.txt", "Det_Const", "detection constant table", CheckConfigTable<CDetConstTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/", "option.txt", "Option", "option list", CheckConfigTable<COptionList>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/", "guimap.txt", "GUIMap", "key-map list", CheckConfigTable<CGUIMapList>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/", "constant.txt", "Constant", "constant table", CheckConfigTable<CConstantTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/", "resource.txt", "Resource", "resource table", CheckConfigTable<CResourceTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/", "diplomacy.txt", "Diplomacy", "diplomacy table", CheckConfigTable<CDiplomacyTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/research/", "research_item.txt", "Research_Item", "research item table", CheckConfigTable<CResearchItemTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "tactical/configs/sound/", "soundmaterial.txt", "soundmaterial", "sound material table", CheckConfigTable<CSoundMaterialTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/equipment/", "shape.txt", "Shape", "item shape table", CheckConfigTable<CShapeTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/equipment/", "hardpoint.txt", "HardPoint", "attachment point table", CheckConfigTable<CHardPointTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/equipment/", "mode.txt", "Mode", "fire mode table", CheckConfigTable<CModeTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/equipment/", "dmgtype.txt", "DmgType", "damage type table", CheckConfigTable<CDmgTypeTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/equipment/", "caliber.txt", "Caliber", "calibre table", CheckConfigTable<CCaliberTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/", "missionenvir.txt", "MissionEnvir", "mission environment table", CheckConfigTable<CMissionEnvirTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/", "missiontemplate.txt", "MissionTemplate", "mission template table", OnFiles<maprules::CheckTemplatePhases>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/missions/", "missionorigin.txt", "MissionOrigin", "mission origin table", CheckConfigTable<CMissionOriginTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/missions/", "objective.txt", "Objective", "objective table", CheckConfigTable<CObjectiveTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/missions/", "orig_object.txt", "Orig_Object", "origin objective table", CheckConfigTable<COrigObjectTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/", "otrs.txt", "Otrs", "mission squad table", CheckConfigTable<COtrsTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/event/", "event.txt", "Event", "event table", CheckConfigTable<CEventTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/event/", "eventwav.txt", "EventWav", "event sound table", CheckConfigTable<CEventWavTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/event/", "eventvideo.txt", "EventVideo", "event video table", CheckConfigTable<CEventVideoTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/event/", "res_event.txt", "Res_Event", "research event table", CheckConfigTable<CResEventTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/event/", "stratevent.txt", "StratEvent", "strategic event list", CheckStratEvents, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/event/", "missionlist.txt", "MissionList", "story mission list", CheckStoryMissions, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "tactical/configs/event/", "tactevent.txt", "TactEvent", "mission event list", CheckTactEvents, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "tactical/configs/event/", "tacteventscript.txt", "TactEventScript", "mission cutscene list", CheckCutsceneList, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/", "phase.txt", "Phase", "phase table", CheckConfigTable<CPhaseTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/character/", "explevel.txt", "ExpLevel", "experience level table", CheckConfigTable<CExpLevelTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/character/", "experience.txt", "Experience", "experience table", CheckConfigTable<CExperienceTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/", "skill.txt", "Skill", "skill table", CheckConfigTable<CSkillTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/", "unitstate.txt", "UnitState", "unit state table", CheckConfigTable<CUnitStateTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/trainings/", "ability.txt", "Ability", "ability table", CheckConfigTable<CAbilityTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/trainings/", "train_abil.txt", "Train_Abil", "training ability table", CheckConfigTable<CTrainAbilTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/trainings/", "training.txt", "Training", "training table", CheckConfigTable<CTrainingTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/trainings/", "train_level.txt", "Train_Level", "training level table", CheckConfigTable<CTrainLevelTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/", "unit.txt", "Unit", "unit table", CheckConfigTable<CUnitTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/", "squad.txt", "Squad", "squad table", CheckConfigTable<CSquadTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/", "squad_unit.txt", "Squad_Unit", "squad unit table", CheckConfigTable<CSquadUnitTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/", "unit_phase.txt", "Unit_Phase", "unit phase table", CheckConfigTable<CUnitPhaseTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/units/", ".txt", "Squad", "squad file", CheckSquadFile, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "tactical/configs/exclamations/", "situation.txt", "Situation", "situation table", CheckConfigTable<CSituationTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "tactical/configs/exclamations/", "voicetype.txt", "VoiceType", "voice type table", CheckConfigTable<CVoiceTypeTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "tactical/configs/exclamations/", "soldiervoice.txt", "SoldierVoice", "soldier voice table", CheckConfigTable<CSoldierVoiceTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "tactical/configs/exclamations/", "situation_voice.txt", "Situation_Voice", "situation voice table", CheckConfigTable<CSituationVoiceTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "tactical/configs/exclamations/", "enemysituation.txt", "EnemySituation", "enemy situation table", CheckConfigTable<CEnemySituationTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "tactical/configs/exclamations/", "ensit_srace.txt", "EnSit_SRace", "enemy situation sub-race table", CheckConfigTable<CEnSitSRaceTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/equipment/", "equipment.txt", "Equipment", "equipment table", CheckConfigTable<CEquipmentTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "strategic/configs/stratgame/equipment/", "inventory.txt", "InventoryTemplateList", "inventory template table", CheckConfigTable<CInventoryTable>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "share/configs/tutorial/", "tutorial.txt", "Tutorial", "tutorial topic table", CheckConfigTable<CTutorialList>, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", ".txt", "WINDOW", "GUI definition", CheckGUIDefinition, Status::CHECKED, true},
    {ArchiveKind::GAME_DATA, "", ".md", nullptr, "documentation", nullptr, Status::UNREAD, false},
};

// The first token of a keyword file, or "" for a file the loader cannot open or one without tokens.
std::string FirstWord(Context& context, const std::string& path)
{
    // The loader lives only in this function, so the token is returned as a string of its own and
    // not as a pointer.
    std::unique_ptr<Loader> loader(OpenLoader(context.fs, path.c_str()));
    if (!loader)
        return "";
    const char* token = loader->ReadToken();
    return token ? token : "";
}

// Walks RULES from the top and stops at the first fit, so specific rows must stay above general
// ones. "share/configs/units/squad.txt" begins with Squad and also fits the later squad file row
// for any ".txt" there; if that row came first, the table would be read as a squad. Null means
// that no row fits.
const Rule* FindRule(Context& context, ArchiveKind archive, const std::string& path)
{
    std::string firstWord;
    bool haveFirstWord = false;
    for (const Rule& rule : RULES) {
        if (rule.archive != archive || path.rfind(rule.folder, 0) != 0)
            continue;
        // A leading '.' or '-' makes the text a suffix; anything else that is not empty must equal
        // the whole file name. So "cursor.txt" does not take "soft_cursor.txt", which a plain
        // suffix test would, while "-license.txt" takes "sans-license.txt".
        if (rule.extension[0] == '.' || rule.extension[0] == '-') {
            if (!EndsWith(path, rule.extension))
                continue;
        } else if (rule.extension[0] != 0 && FileName(path) != rule.extension) {
            continue;
        }
        if (rule.header) {
            // The first word is read only when a row gets this far, and then once for the whole
            // walk. A ".ttf" file is taken by its extension without ever being opened as text.
            if (!haveFirstWord) {
                firstWord = FirstWord(context, path);
                haveFirstWord = true;
            }
            if (firstWord != rule.header)
                continue;
        }
        return &rule;
    }
    return nullptr;
}

// Keyword text keeps CR LF: a comment ends at a carriage return, so a bare line feed would run a
// comment into the next line. UTF-16 text (with its byte order mark) is looked at unit by unit.
bool LineEndsKept(const std::string& bytes)
{
    // The bytes FF FE mark UTF-16 with the low byte first. Going byte by byte through such text
    // would fail at each line end, because a zero byte stands between the carriage return and the
    // line feed.
    const bool utf16 = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE;
    const size_t step = utf16 ? 2 : 1;
    auto unit = [&](size_t i) { return utf16 ? (uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8) : uint8_t(bytes[i]); };
    const size_t start = utf16 ? 2 : 0;
    // A line feed passes only straight after a carriage return, so "a\r\nb\n" fails at its second
    // one, and so does a file that begins with a line feed. The bound leaves out an odd last byte
    // of UTF-16 text. A file without line feeds passes.
    for (size_t i = start; i + step <= bytes.size(); i += step)
        if (unit(i) == '\n' && (i < start + step || unit(i - step) != '\r'))
            return false;
    return true;
}

// Every file below the folder, lower-case paths without a leading '/'.
void ListFiles(olk::CVirtualFileSystem& fs, const std::string& folder, std::vector<std::string>& out, int depth)
{
    // Stops the recursion in a tree that is nested without end; folders deeper than this are left
    // out of the list.
    if (depth > 64)
        return;
    olk::CVirtualFileSystem::SDirectory dir;
    if (!fs.OpenDir(folder.empty() ? "/" : folder.c_str(), "*", dir))
        return;
    std::vector<std::string> folders;
    while (olk::CVirtualFileSystem::SFileInfo* info = fs.ReadDir(dir)) {
        const std::string name = info->name;
        if (name == "." || name == "..")
            continue;
        // The rules compare folders and extensions in lower case, so paths are lowered here once.
        // Folder "share" with the entry "Fonts" gives "share/fonts"; at the root the name stands
        // alone, which keeps a leading '/' away.
        const std::string path = Lower(folder.empty() ? name : folder + "/" + name);
        if (info->isDirectory)
            folders.push_back(path);
        else
            out.push_back(path);
    }
    fs.CloseDir(dir);
    // Subfolders are entered only after the directory is closed, so just one is open at a time
    // however deep the tree goes.
    for (const std::string& sub : folders)
        ListFiles(fs, sub, out, depth + 1);
}

// Collects the reports made while a file is read.
std::vector<std::string>* s_reports = nullptr;

// The callback of the log facility. It takes the line ends off the text so that several reports
// can be joined into one reason, and drops the report while s_reports is null, which is the case
// outside CheckArchive.
int CollectReport(uint32_t, const char* text, void*)
{
    if (s_reports && text) {
        std::string line = text;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        s_reports->push_back(line);
    }
    return 0;
}

} // namespace

// ---- the checker ---------------------------------------------------------------------------

struct DataChecker::State
{
    std::unique_ptr<olk::LogFacility> facility;
    // True only when this checker started the platform. The destructor shuts it down in that case
    // alone and leaves a platform that others started running.
    bool startedPlatform = false;
    plat::WindowHandle window = nullptr;
    plat::GLContext context = nullptr;
    GLExtensions extensions;
    std::vector<std::string> reports;

    // Tries to get a hidden GL context and gives up quietly at any step that fails, leaving
    // context null. HasGL and the destructor test only the context, so window and context are
    // either both set or both null when this returns.
    void MakeContext()
    {
        // Without a display SDL is told to draw off screen. The last argument 0 keeps a driver
        // already chosen in the environment. This must come before Startup, since SDL reads the
        // variable when it starts its video part.
        if (!std::getenv("DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!plat::IsStarted()) {
            // A virtual display now and then refuses a connection while many programs start.
            for (int attempt = 0; attempt < 20 && !startedPlatform; ++attempt)
                startedPlatform = plat::Startup(plat::Backend::Sdl);
            if (!startedPlatform)
                return;
        }
        // A platform that was already running may use another backend, which is left alone; the
        // checker then works without GL.
        if (plat::GetBackend() != plat::Backend::Sdl)
            return;
        plat::WindowDesc desc;
        desc.title = "datacheck";
        desc.width = 64;
        desc.height = 64;
        desc.openGL = true;
        desc.proc = plat::DefWindowProc;
        window = plat::CreateWindow(desc);
        if (!window)
            return;
        context = plat::CreateGLContext(window);
        // On failure the context goes before the window it was made for, and both are set to null
        // so that the destructor does not free them a second time.
        if (!context || !plat::MakeCurrent(window, context)) {
            if (context)
                plat::DeleteGLContext(context);
            plat::DestroyWindow(window);
            context = nullptr;
            window = nullptr;
            return;
        }
        // The extensions can only be asked for while a context is current, so this stands after
        // MakeCurrent.
        extensions.Init();
        for (const char* name : GLExtensions::NAMES)
            extensions.HasExtension(name);
    }
};

DataChecker::DataChecker()
    : m_state(std::make_unique<State>())
{
    // The facility comes before the context, so that reports made while GL starts have somewhere
    // to go. When one already exists it is kept, and reports then reach CollectReport only if that
    // facility was made with it.
    if (!olk::LogFacility::GetCurrent())
        m_state->facility = std::make_unique<olk::LogFacility>(nullptr, CollectReport, "datacheck");
    m_state->MakeContext();
}

// Takes things down in the reverse order of their making: the context, its window, the platform if
// it was started here, and last the log facility, so that reports made during shutdown still find
// it.
DataChecker::~DataChecker()
{
    if (m_state->context) {
        plat::DeleteGLContext(m_state->context);
        plat::DestroyWindow(m_state->window);
    }
    if (m_state->startedPlatform)
        plat::Shutdown();
    m_state->facility.reset();
}

bool DataChecker::HasGL() const
{
    return m_state->context != nullptr;
}

// Gives one FileResult for each file listed in the archive, or a single one for the archive when
// it or its base cannot be opened. It changes process-wide state while it runs, namely olk::g_vfs,
// s_reports and for a moment the working directory, so two calls must not run at the same time.
Report DataChecker::CheckArchive(const std::string& archivePath, ArchiveKind kind, const std::string& baseArchive)
{
    Report report;
    olk::CAssertReturnScope scope;
    s_reports = &m_state->reports;
    m_state->reports.clear();

    // The archive's own files are the ones checked; they are read through what the program reads.
    auto own = std::make_unique<olk::CFatVirtualFileSystem>(archivePath.c_str(), olk::VFS_READ | olk::VFS_NO_CHECK);
    std::unique_ptr<olk::CFatVirtualFileSystem> base;
    if (own->IsValid() && !baseArchive.empty()) {
        base = std::make_unique<olk::CFatVirtualFileSystem>(baseArchive.c_str(), olk::VFS_READ | olk::VFS_NO_CHECK);
        if (base->IsValid()) {
            // Patches are found by a mask in the working directory: mount this one from its folder.
            namespace fs = std::filesystem;
            std::error_code error;
            const fs::path previous = fs::current_path(error);
            // Made absolute while the old working directory still holds, for after the change a
            // relative path would point somewhere else.
            const fs::path patch = fs::absolute(archivePath, error);
            fs::current_path(patch.parent_path(), error);
            base->InitPatchManager(patch.filename().string().c_str(), false);
            // The directory belongs to the whole process, so it is put back at once. The calls
            // take an error code and so report a failure without throwing.
            fs::current_path(previous, error);
        }
    }
    // Stands before olk::g_vfs is changed, so this early return has only s_reports to put back.
    if (!own->IsValid() || (base && !base->IsValid())) {
        FileResult result;
        result.path = !own->IsValid() ? archivePath : baseArchive;
        result.kind = "archive";
        result.status = Status::FAILED;
        result.reason = "cannot be opened as an archive";
        report.files.push_back(result);
        s_reports = nullptr;
        return report;
    }

    // With a base, files are read through the base and its patches, so a patch file may name
    // things that only the base holds. The list of files to check still comes from the archive
    // itself.
    olk::CFatVirtualFileSystem* reading = base ? base.get() : own.get();
    auto* previousGlobal = olk::g_vfs;
    // Several readers are given a path and no file system; pointing the global at the same data
    // makes them see what the checks read through context.fs.
    olk::g_vfs = reading;

    std::unique_ptr<RenderManagers> managers;
    if (m_state->context) {
        plat::MakeCurrent(m_state->window, m_state->context);
        // New managers for each call, so that nothing loaded from one archive can hide a file
        // missing from another. The context is made current first, because they make GL objects.
        managers = std::make_unique<RenderManagers>(RenderManagerSettings());
        managers->textures->Init(&m_state->extensions, 1);
        managers->programs->SetEnabledKinds(&m_state->extensions, true, true, true, true);
    }
    Context context;
    context.fs = reading;
    context.managers = managers.get();
    context.extensions = m_state->context ? &m_state->extensions : nullptr;

    std::vector<std::string> paths;
    ListFiles(*own, "", paths, 0);
    for (const std::string& path : paths) {
        FileResult result;
        result.path = path;
        // Cleared for each file, so that a report counts against the file being read and not the
        // next one. It comes before FindRule, which may open the file to read its first word.
        m_state->reports.clear();
        const Rule* rule = FindRule(context, kind, path);
        if (!rule) {
            const size_t dot = FileName(path).find_last_of('.');
            // With no row to name the kind, the extension stands in: "data/list.foo" gives ".foo".
            result.kind = dot == std::string::npos ? "no extension" : FileName(path).substr(dot);
            result.status = Status::UNCHECKED;
            result.reason = "no reader for this kind of file yet";
        } else {
            result.kind = rule->kind;
            if (!rule->check) {
                result.status = rule->otherwise;
                result.reason = rule->otherwise == Status::UNCHECKED ? "no reader for this kind of file yet"
                                                                       : "nothing in the program reads it";
            } else {
                std::string why;
                bool read = rule->check(context, path, why);
                std::string bytes;
                // Judged from the raw bytes, because the keyword loader may accept a text whose
                // comments have swallowed the lines after them. Binary kinds have keywordText
                // false, as a line feed byte means nothing there.
                if (read && rule->keywordText && ReadAll(*reading, path, bytes) && !LineEndsKept(bytes)) {
                    read = false;
                    why = "a line ends without a carriage return (keyword text keeps CR LF)";
                }
                // A reader may succeed and still complain. If it returns true but logs "bad key",
                // the file fails with the reason "its reader reported; bad key".
                if (read && !m_state->reports.empty())
                    why = "its reader reported";
                // Many checks return false without a reason when OpenLoader gives nothing, and
                // rely on this line to supply one.
                if (!read && why.empty())
                    why = "cannot be opened";
                result.status = read && m_state->reports.empty() ? Status::CHECKED : Status::FAILED;
                if (result.status == Status::FAILED) {
                    result.reason = why;
                    for (const std::string& line : m_state->reports)
                        result.reason += "; " + line;
                }
            }
        }
        report.files.push_back(result);
    }

    // The managers go first, while the file system they loaded from is still the global one and
    // the GL context still exists. Only then is the earlier file system put back.
    managers.reset();
    olk::g_vfs = previousGlobal;
    s_reports = nullptr;
    return report;
}

// ---- the report ----------------------------------------------------------------------------

std::vector<const FileResult*> Report::Findings() const
{
    // Pointers into files, so they hold only as long as the report lives and its list is not
    // changed. Unread files count as findings beside failed ones, since they are data that nothing
    // uses; unchecked files and notices do not.
    std::vector<const FileResult*> out;
    for (const FileResult& file : files)
        if (file.status == Status::FAILED || file.status == Status::UNREAD)
            out.push_back(&file);
    return out;
}

std::vector<const FileResult*> Report::WithStatus(Status status) const
{
    std::vector<const FileResult*> out;
    for (const FileResult& file : files)
        if (file.status == status)
            out.push_back(&file);
    return out;
}

// Findings come first and carry their reasons, for example "ui/a.cur: static cursor: failed: the
// cursor reader refused it". Unchecked files and notices follow without a reason. Checked files
// are left out, so an archive whose files were all checked gives an empty text.
std::string Report::Describe() const
{
    std::string text;
    for (const FileResult* file : Findings())
        text += file->path + ": " + file->kind + ": " + StatusName(file->status) + ": " + file->reason + "\n";
    for (Status status : {Status::UNCHECKED, Status::NOTICE})
        for (const FileResult* file : WithStatus(status))
            text += file->path + ": " + file->kind + ": " + StatusName(status) + "\n";
    return text;
}

const char* StatusName(Status status)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // here when a status is added; the return below covers a value outside the list.
    switch (status) {
    case Status::CHECKED:
        return "checked";
    case Status::FAILED:
        return "failed";
    case Status::UNCHECKED:
        return "unchecked";
    case Status::UNREAD:
        return "never read";
    case Status::NOTICE:
        return "notice, never read";
    }
    return "";
}

} // namespace datacheck
