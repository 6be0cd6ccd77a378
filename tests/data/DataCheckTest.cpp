// The shipped data read as a whole by the program's readers, and the checker shown to name exactly
// the files that a reader refuses: a scratch archive with one broken file of each checked kind beside
// good ones, and the datacheck tool on a patch archive.
#include "tools/datacheck/DataCheck.h"
#include "tools/screengen/ScreenLayouts.h"

#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/cursors/GUICursorList.h"
#include "tests/support/RunCommand.h"
#include "tests/support/ScratchFolder.h"
#include "tools/cinegen/CineClips.h"
#include "tools/cursorgen/CursorArt.h"
#include "tools/vfspack/VfsPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Where the built program's archives lie: GameData.vfs directly in it, the language pack in its
// Localization folder.
std::string RunDir()
{
    return TESSARINE_RUN_DIR;
}

// Reduces a report to the paths of its findings, so that a test can compare them as one set: a
// finding that is missing and one that is not expected both break the equality. Paths inside an
// archive are reported in lower case, so a file written under data/Share is expected under share.
std::set<std::string> FindingPaths(const datacheck::Report& report)
{
    std::set<std::string> paths;
    for (const datacheck::FileResult* file : report.Findings())
        paths.insert(file->path);
    return paths;
}

// Text with CR LF line ends, as the data keeps it; lines are given with "\n".
std::string CrLf(const std::string& text)
{
    // Puts a CR before each LF without looking at the character in front of it. Text that already
    // has CR LF would get a second CR, which is why files read from the source tree go through
    // WithoutCr first.
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Removes every CR, not just those before an LF, so a fixture gives the same text whichever line
// ends it has on disk. The configuration table test also uses it by itself to make a file with LF
// only.
std::string WithoutCr(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Appends the value with its low byte first, whatever the byte order of the machine: 0x21007
// becomes the bytes 07 10 02 00.
void Put32(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
}

// Low byte first, as Put32 does; 16 becomes the bytes 10 00.
void Put16(std::string& bytes, uint16_t value)
{
    bytes += char(value & 0xFF);
    bytes += char(value >> 8);
}

// A 4 x 4 DXT1 image with its mipmaps (4 x 4, 2 x 2, 1 x 1): "DDS ", the 124-byte header, one
// 8-byte block a level.
std::string SmallDDS()
{
    std::string bytes = "DDS ";
    // The header counts its own 124 bytes but not the four of the signature, so the pixels begin
    // at offset 128.
    Put32(bytes, 124);
    Put32(bytes, 0x21007);  // caps, height, width, pixel format, mipmap count
    Put32(bytes, 4);        // height
    Put32(bytes, 4);        // width
    Put32(bytes, 8);        // linear size
    Put32(bytes, 0);        // depth
    Put32(bytes, 3);        // mipmap count
    // Eleven reserved words. With the seven before them and the signature they bring the pixel
    // format to offset 4 + 18 x 4 = 76, where the format has it.
    for (int i = 0; i < 11; ++i)
        Put32(bytes, 0);
    Put32(bytes, 32);       // pixel format size
    Put32(bytes, 0x4);      // FourCC
    bytes += "DXT1";
    for (int i = 0; i < 5; ++i)
        Put32(bytes, 0);    // bits and masks
    Put32(bytes, 0x401008); // caps: texture, mipmaps, complex
    // These four words complete the header: 31 words of four bytes are the 124 announced at its
    // start.
    for (int i = 0; i < 4; ++i)
        Put32(bytes, 0);
    // A level smaller than 4 x 4 still takes a whole block, so three levels are 24 bytes and the
    // file has 152. The length 8 is given because the literal holds zero bytes, at which a plain
    // conversion to a string would stop.
    for (int level = 0; level < 3; ++level)
        bytes += std::string("\xFF\xFF\x00\x00\xAA\xAA\xAA\xAA", 8);
    return bytes;
}

// 100 ms of 8 kHz mono 16-bit silence.
std::string SmallWAV()
{
    // 8000 samples a second for a tenth of a second. At two bytes each they make 1600 bytes of
    // sound.
    const uint32_t samples = 800;
    std::string bytes = "RIFF";
    // The RIFF size leaves out the first eight bytes of the file: 36 + 1600 = 1636 in a file of
    // 1644.
    Put32(bytes, 36 + samples * 2);
    bytes += "WAVEfmt ";
    Put32(bytes, 16);
    Put16(bytes, 1);        // PCM
    Put16(bytes, 1);        // mono
    Put32(bytes, 8000);
    // Bytes a second: 8000 samples of one channel at two bytes. The next two fields, 2 bytes a
    // sample frame and 16 bits a sample, have to agree with it.
    Put32(bytes, 16000);
    Put16(bytes, 2);
    Put16(bytes, 16);
    bytes += "data";
    Put32(bytes, samples * 2);
    bytes += std::string(samples * 2, '\0');
    return bytes;
}

// Writes a constant colour and uses no uniform, varying or texture, so it compiles without
// anything from outside. The patch test uses the same text for a shader that must pass.
const char* const GOOD_FRAGMENT = "void main()\n{\n    gl_FragColor = vec4(1.0, 0.5, 0.25, 1.0);\n}\n";

// A model with one mesh; material is the body of its one MATERIAL, vertices the VERTS block.
std::string ModelText(const std::string& material, const std::string& vertices)
{
    // The one triangle uses vertices 0, 1 and 2 and the mesh uses material 0, so the model agrees
    // with itself when it is given THREE_VERTICES. A test breaks one part by passing another
    // material body or another vertex block. Both arguments use LF, since CrLf runs over the whole
    // text, and vertices has to end with a line end because the next keyword follows it directly.
    return CrLf("MODEL \"box\"\n"
                "EXPORT_VERSION 4\n"
                "MATERIAL_LIST\n"
                "  MATERIAL 0 \"paint\" " + material + " END_OF_MATERIAL\n"
                "END_OF_MATERIAL_LIST\n"
                "MATERIAL_TABLE\n"
                "  MESH 0 USES 0\n"
                "END_OF_MATERIAL_TABLE\n"
                "MESH \"body\"\n"
                "FIXED_VERTEX_ATTRIBS 1 3\n" + vertices +
                "PRIMITIVE_GEOMETRY_GROUPS 1\n"
                "GROUP 0 TYPE_LIST\n"
                "COUNT 3\n"
                "0 1 2\n"
                "END_OF_GROUP 0\n"
                "END_OF_MESH \"body\"\n"
                "END_OF_MODEL\n");
}

// Exactly as many vertices as the count says and as the triangle of ModelText needs.
const char* const THREE_VERTICES = "VERTS 3\n0 0 0\n1 0 0\n0 0 1\n";

// With terminated false only END_OF_FONT is left out. END_OF_FONT_TABLE still follows, so the
// table ends while its FONT block is open.
std::string FontTable(bool terminated)
{
    return CrLf(std::string("FONT_TABLE\n"
                            "    FONT \"small\"\n"
                            "        FILE \"share/fonts/default.ttf\"\n"
                            "        CHAR_HEIGHT 10\n"
                            "        CHAR_RANGE 32 126\n") +
                (terminated ? "    END_OF_FONT\n" : "") + "END_OF_FONT_TABLE\n");
}

// The MAIN piece is good.wav in every case and only the effect's file varies. When a test passes a
// missing effect, that reference is the one thing wrong in the configuration.
std::string MusicConfig(const std::string& effectFile)
{
    return CrLf("MUSIC_CONFIG\n"
                "MAINSTYLE GLOBE\n"
                "  STYLE CALM\n"
                "    MAIN calm Share/Music/good.wav\n"
                "    EFFECT RANDOM chime " + effectFile + "\n"
                "  END_OF_STYLE CALM\n"
                "END_OF_MAINSTYLE GLOBE\n"
                "END_OF_MUSIC_CONFIG\n");
}

// A file the cursor generator draws, by name.
std::string Generated(const char* name)
{
    // An unknown name is recorded as a failure and gives an empty string. The fatal assertions of
    // gtest need a function that returns void, so the test goes on from here and fails at its end.
    for (const cursorgen::CursorFile& file : cursorgen::MakeCursorFiles())
        if (file.name == name)
            return std::string(file.bytes.begin(), file.bytes.end());
    ADD_FAILURE() << name << " is not drawn by the generator";
    return "";
}

// A cursor list of {name, file} entries in the record text format.
std::string CursorList(const std::vector<std::pair<const char*, const char*>>& entries)
{
    // Entries keep their order and get the ids 1, 2, 3 and so on. Names and files are taken as
    // they are, repeated or missing ones too, which lets the tests build lists that a reader must
    // refuse.
    std::vector<SubCursor> list;
    for (const auto& [name, file] : entries) {
        SubCursor entry;
        entry.id = int(list.size()) + 1;
        entry.name = name;
        entry.file = file;
        list.push_back(entry);
    }
    MDSTextOutStream out(false);
    CMDSStream stream(&out);
    // The list is written by the program's own record serializer in save mode, so the fixture
    // follows the format of SubCursor without a second description of it here.
    EXPECT_EQ(SerializeCursorList(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, list), MDS_OK);
    // A null memory text becomes an empty one, since a std::string must not be built from a null
    // pointer.
    return CrLf(out.MemoryText() ? out.MemoryText() : "");
}

// A window whose skin is the good model and whose button clicks with the good sound; extra goes into
// the window's PROPERTIES.
std::string WindowDefinition(const std::string& extra, const std::string& clickSound = "Share/Music/good.wav")
{
    // extra lands just before END_OF_PROPERTIES, so it has to be whole lines with LF ends. The
    // rest of the window names files of WriteGoodTree, and a finding on the definition then comes
    // from extra or clickSound.
    return CrLf("WINDOW \"CheckWnd\"\n"
                "  PROPERTIES\n"
                "    POSX 0 POSY 0 WIDTH 100 HEIGHT 50\n"
                "    SOUND_MOUSE_OVER_GAINED \"Share/Music/good.wav\"\n"
                "    MODEL MODEL0 \"share/models/good.txt\" END_OF_MODEL\n" + extra +
                "  END_OF_PROPERTIES\n"
                "  CONTROLS\n"
                "    BUTTON \"Ok\" PROPERTIES POSX 5 POSY 5 WIDTH 40 HEIGHT 20 SOUND_CLICK \"" + clickSound + "\"\n"
                "      END_OF_PROPERTIES END_OF_GUI_COMPONENT \"Ok\"\n"
                "  END_OF_CONTROLS\n"
                "END_OF_GUI_COMPONENT \"CheckWnd\"\n");
}

// Has a slash at both ends, so it fits directly between a root folder and a file name.
const char* const CURSORS = "/Share/Configs/Cursors/";

// The good files of a small data tree: a font, a font table and kerning list, an image, a shader,
// a model whose material names the image, a sound and the music configuration that plays it, the two
// cursor lists with the cursors and the texture they name, and a window definition.
void WriteGoodTree(const std::string& root)
{
    // The tests count on this tree passing as a whole: each adds or overwrites single files and
    // expects findings for those alone. A file added here therefore needs a reader that accepts
    // it, and what it names has to be written here too.
    const std::string fonts = std::string(TESSARINE_SOURCE_DIR) + "/data/Share/Fonts/";
    // copy_file does not create the folder of its target, so the folder is made first.
    std::filesystem::create_directories(root + "/Share/Fonts");
    std::filesystem::copy_file(fonts + "default.ttf", root + "/Share/Fonts/default.ttf");
    WriteHostFile(root + "/Share/Fonts/kpairs.txt", CrLf("KERNING_PAIRS 1\n    KPAIR 65 86\nEND_OF_KERNING_PAIRS\n"));
    WriteHostFile(root + "/Share/Configs/Fonts/fonttable.txt", FontTable(true));
    WriteHostFile(root + "/Share/Textures/good.dds", SmallDDS());
    WriteHostFile(root + "/Share/Shaders/GLSL/good.frag", GOOD_FRAGMENT);
    // The model asks for share/textures/good.dds while the file is written under Share/Textures.
    // The reference still holds, because names in the archive match without regard to case.
    WriteHostFile(root + "/Share/Models/good.txt",
                  ModelText("TEXTURE 0 FILE_NAME \"share/textures/good.dds\" END_OF_TEXTURE", THREE_VERTICES));
    WriteHostFile(root + "/Share/Music/good.wav", SmallWAV());
    WriteHostFile(root + "/Share/Configs/Music/config.txt", MusicConfig("Share/Music/good.wav"));
    const std::string scene = std::string(TESSARINE_SOURCE_DIR) + "/tests/libvorrel/scene/fixtures/";
    // Taking the CRs out before putting them in gives CR LF once a line, whether the fixture was
    // checked out with LF or with CR LF.
    WriteHostFile(root + "/Share/Scenes/flyby.cam", CrLf(WithoutCr(ReadHostFile(scene + "flyby.cam"))));
    WriteHostFile(root + "/Share/Scenes/lights.txt", CrLf(WithoutCr(ReadHostFile(scene + "lights.txt"))));
    WriteHostFile(root + "/Share/Configs/game.cfg", CrLf("STRUCT \"game\"\n    KEY \"speed\" INT 3\nEND_OF_STRUCT \"game\"\n"));
    WriteHostFile(root + CURSORS + "arrow.cur", Generated("arrow.cur"));
    WriteHostFile(root + CURSORS + "hourglass.ani", Generated("hourglass.ani"));
    WriteHostFile(root + CURSORS + "soft_arrow.tga", Generated("soft_arrow.tga"));
    // Each list names only cursors written just above. The system list takes .cur and .ani files,
    // the other one a .tga picture.
    WriteHostFile(root + CURSORS + "Cursor.txt", CursorList({{"Strateg Default", "Share/Configs/Cursors/arrow.cur"},
                                                             {"Strateg Busy", "Share/Configs/Cursors/hourglass.ani"}}));
    WriteHostFile(root + CURSORS + "Soft_cursor.txt", CursorList({{"Strateg Default", "Share/Configs/Cursors/soft_arrow.tga"}}));
    WriteHostFile(root + "/Share/Configs/Interface/CheckWnd.txt", WindowDefinition(""));
}

// Packs the Share folder of root and nothing else; tests with Strategic or Tactical data call
// vfspack::Pack themselves. A pack that fails is recorded without ending the test, and the
// archive's name is returned all the same.
std::string Pack(const std::string& root, const std::string& archive)
{
    vfspack::PackResult packed = vfspack::Pack(root, archive, {"Share"});
    EXPECT_TRUE(packed.ok) << packed.error;
    return archive;
}

// The report is printed on success as well, so the files that no reader covers can be seen in the
// test's output.
TEST(DataCheck, ShippedGameDataReadsWhole)
{
    datacheck::DataChecker checker;
    // Compiling shaders needs a GL context, so the test stops here when the checker could not get
    // one.
    ASSERT_TRUE(checker.HasGL());
    datacheck::Report report = checker.CheckArchive(RunDir() + "/GameData.vfs", datacheck::ArchiveKind::GAME_DATA);
    // An empty report has no findings either and would pass the next check without anything having
    // been read.
    ASSERT_FALSE(report.files.empty());
    EXPECT_TRUE(report.Findings().empty()) << report.Describe();
    // What no reader reads yet is listed, not failed.
    std::printf("%s", report.Describe().c_str());
    // No findings does not yet mean that something was read; at least one file must have gone
    // through a reader.
    EXPECT_FALSE(report.WithStatus(datacheck::Status::CHECKED).empty());
}

// Stricter than the test of the game data: no file may stay unchecked, and the number of checked
// files has to equal the number of all files, so no entry can hide behind another status.
TEST(DataCheck, ShippedLocalizationPackReadsWhole)
{
    datacheck::DataChecker checker;
    datacheck::Report report = checker.CheckArchive(RunDir() + "/Localization/LocalizationPack.vfs",
                                                    datacheck::ArchiveKind::LOCALIZATION);
    EXPECT_TRUE(report.Findings().empty()) << report.Describe();
    EXPECT_TRUE(report.WithStatus(datacheck::Status::UNCHECKED).empty()) << report.Describe();
    EXPECT_EQ(report.WithStatus(datacheck::Status::CHECKED).size(), report.files.size());
}

TEST(DataCheck, NamesExactlyTheBrokenFiles)
{
    ScratchFolder folder;
    // Some files below overwrite one of the good tree and some are new beside it. Where a good
    // file is overwritten, as with the font table, that path moves from the passing files to the
    // findings.
    WriteGoodTree("data");
    // One broken copy of each kind beside the good files.
    WriteHostFile("data/Share/Configs/Fonts/fonttable.txt", FontTable(false));            // unterminated FONT block
    // The header takes 128 of the 130 bytes, which leaves two of the eight bytes of the first
    // block.
    WriteHostFile("data/Share/Textures/truncated.dds", SmallDDS().substr(0, 130));       // cut in its pixels
    // The statement has no semicolon, which is a syntax error in GLSL.
    WriteHostFile("data/Share/Shaders/GLSL/broken.frag", "void main() { gl_FragColor = vec4(1.0) }\n");
    WriteHostFile("data/Share/Models/badcount.txt",                   // 3,000 vertices promised, 3 given
                  ModelText("TWO_SIDED", "VERTS 3000\n0 0 0\n1 0 0\n0 0 1\n"));
    // The text of this model is well formed; only the image it names is not in the archive. The
    // finding is therefore the model, as the image has no entry that could fail.
    WriteHostFile("data/Share/Models/missingtexture.txt",
                  ModelText("TEXTURE 0 FILE_NAME \"share/textures/missing.dds\" END_OF_TEXTURE", THREE_VERTICES));
    // Thirty bytes end inside the format chunk, two bytes into its bytes-a-second field and before
    // any data chunk.
    WriteHostFile("data/Share/Music/truncated.wav", SmallWAV().substr(0, 30));
    // Here too the file that makes the reference is named: the configuration is expected among the
    // findings, not the missing sound.
    WriteHostFile("data/Share/Configs/Music/config.txt", MusicConfig("Share/Music/missing.wav"));
    WriteHostFile("data/Share/Fonts/kpairs.txt", "KERNING_PAIRS 1\n    KPAIR 65 86\nEND_OF_KERNING_PAIRS\n");   // LF only
    // Not data of the program at all. Such a file is expected as a finding and is not passed over.
    WriteHostFile("data/Share/Readme.md", "notes\n");
    const std::string camera = ReadHostFile("data/Share/Scenes/flyby.cam");
    // Cuts just before a keyword, so the text ends between two tokens and not within one. If the
    // keyword were not found, substr would keep the whole file, cut.cam would be good and the
    // comparison below would fail.
    WriteHostFile("data/Share/Scenes/cut.cam", camera.substr(0, camera.find("CAMERA_SETTINGS 1")));
    WriteHostFile("data/Share/Scenes/badlight.txt", CrLf("LIGHT\nNAME \"lamp\"\nTYPE NOSUCHTYPE\nEND_OF_LIGHT\n"));
    // The same structure as in the good tree, with NUMBER in the place of the type INT.
    WriteHostFile("data/Share/Configs/game.cfg", CrLf("STRUCT \"game\"\n    KEY \"speed\" NUMBER 3\nEND_OF_STRUCT \"game\"\n"));
    // Packed after the last write, because the checker reads the archive and not the folder.
    Pack("data", "broken.vfs");

    datacheck::DataChecker checker;
    ASSERT_TRUE(checker.HasGL());
    datacheck::Report report = checker.CheckArchive("broken.vfs", datacheck::ArchiveKind::GAME_DATA);
    // Twelve files, in the lower case of the archive. Since the sets must be equal, the good
    // files, flyby.cam and lights.txt among them, must not turn up.
    const std::set<std::string> expected = {
        "share/configs/fonts/fonttable.txt", "share/textures/truncated.dds", "share/shaders/glsl/broken.frag",
        "share/models/badcount.txt",         "share/models/missingtexture.txt", "share/music/truncated.wav",
        "share/configs/music/config.txt",    "share/fonts/kpairs.txt",         "share/readme.md",
        "share/configs/game.cfg",            "share/scenes/cut.cam",           "share/scenes/badlight.txt"};
    EXPECT_EQ(FindingPaths(report), expected) << report.Describe();
    std::printf("%s", report.Describe().c_str());
    // Each finding carries its reason.
    for (const datacheck::FileResult* file : report.Findings())
        EXPECT_FALSE(file->reason.empty()) << file->path;
    // The good files of the same kinds passed.
    std::set<std::string> checked;
    // Not being a finding is too little for the good files, as an unread one is not a finding
    // either; they must have the status CHECKED.
    for (const datacheck::FileResult* file : report.WithStatus(datacheck::Status::CHECKED))
        checked.insert(file->path);
    for (const char* good : {"share/textures/good.dds", "share/shaders/glsl/good.frag", "share/models/good.txt",
                             "share/music/good.wav", "share/fonts/default.ttf"})
        EXPECT_EQ(checked.count(good), 1u) << good << "\n" << report.Describe();
}

// A video plays to its end in the video texture; one cut after its headers, one that is no Ogg stream
// and a video definition naming an Ogg file that is not in the data are named.
TEST(DataCheck, NamesBrokenVideosAndDefinitionsNamingMissingOnes)
{
    ScratchFolder folder;
    // The first clip of the generator is encoded here, and the same bytes serve for the good video
    // and for the cut one, so the two differ in length alone.
    const std::vector<uint8_t> clip = cinegen::EncodeClip(cinegen::Clips()[0]);
    ASSERT_FALSE(clip.empty());
    const std::string bytes(clip.begin(), clip.end());
    // Both definitions come from here and differ in the Ogg file they name, so the missing file is
    // all that can set the second one apart.
    auto definition = [](const char* ogg) {
        return CrLf(std::string("VIDEO_ANIMATION \"clip\"\nOGG_FILE \"") + ogg +
                    "\"\nLOOP 0\nTEXTURE_OPTIONS\nWIDTH 256\nHEIGHT 128\nFORMAT RGB8\nEND_OF_TEXTURE_OPTIONS\n"
                    "END_OF_VIDEO_ANIMATION\n");
    };
    WriteHostFile("data/Share/Videos/good.ogv", bytes);
    WriteHostFile("data/Share/Videos/good.video", definition("Share/Videos/good.ogv"));
    // The three header packets end within the first pages; the cut keeps them and no frame.
    WriteHostFile("data/Share/Videos/cut.ogv", bytes.substr(0, 4000));
    // Every Ogg page begins with the letters OggS, and a run of one letter holds no page.
    WriteHostFile("data/Share/Videos/noise.ogv", std::string(3000, 'x'));
    WriteHostFile("data/Share/Videos/missing.video", definition("Share/Videos/absent.ogv"));
    Pack("data", "videos.vfs");

    datacheck::DataChecker checker;
    ASSERT_TRUE(checker.HasGL());
    datacheck::Report report = checker.CheckArchive("videos.vfs", datacheck::ArchiveKind::GAME_DATA);
    // The good video and its definition are not in the set, so both have to pass. absent.ogv is
    // not in it either: the definition that names it is the finding.
    const std::set<std::string> expected = {"share/videos/cut.ogv", "share/videos/noise.ogv",
                                            "share/videos/missing.video"};
    EXPECT_EQ(FindingPaths(report), expected) << report.Describe();
    for (const datacheck::FileResult* file : report.Findings())
        EXPECT_FALSE(file->reason.empty()) << file->path;
    // The path of the definition alone would not tell a user which file to add, so the report has
    // to name the Ogg file as well.
    EXPECT_NE(report.Describe().find("absent.ogv"), std::string::npos) << report.Describe();
}

// Guards the tests that build on WriteGoodTree: were one of its files refused, their expected sets
// would be wrong for a reason that has nothing to do with their broken files. The second check
// makes sure that every file was read and none merely listed.
TEST(DataCheck, GoodTreeHasNoFindings)
{
    ScratchFolder folder;
    WriteGoodTree("data");
    Pack("data", "good.vfs");
    datacheck::DataChecker checker;
    datacheck::Report report = checker.CheckArchive("good.vfs", datacheck::ArchiveKind::GAME_DATA);
    EXPECT_TRUE(report.Findings().empty()) << report.Describe();
    EXPECT_EQ(report.WithStatus(datacheck::Status::CHECKED).size(), report.files.size()) << report.Describe();
}

TEST(DataCheck, NamesBrokenCursorsCursorListsAndWindowDefinitions)
{
    ScratchFolder folder;
    WriteGoodTree("data");
    const std::string cursors = std::string("data") + CURSORS;
    // The system list names a cursor with the extension in upper case: the cursor set refuses it.
    WriteHostFile(cursors + "Cursor.txt", CursorList({{"Strateg Default", "Share/Configs/Cursors/arrow.cur"},
                                                      {"Upper", "Share/Configs/Cursors/arrow.CUR"}}));
    // The picture named here is not written anywhere, so the list fails while soft_arrow.tga
    // beside it stays good.
    WriteHostFile(cursors + "Soft_cursor.txt", CursorList({{"Strateg Default", "Share/Configs/Cursors/missing.tga"}}));
    WriteHostFile(cursors + "cut.cur", Generated("arrow.cur").substr(0, 100));
    std::string ani = Generated("hourglass.ani");
    // Twelve bytes of RIFF header, eight of chunk header and the four of the structure's own size
    // come before the frame count, at offset 24. Only its low byte is cleared, which makes any
    // count below 256 zero.
    ani[12 + 8 + 4] = 0;   // the header's frame count
    WriteHostFile(cursors + "noframes.ani", ani);
    // The cursor it names is good and the text comes from the same serializer as the other lists,
    // so the finding is due to the list's name or place.
    WriteHostFile("data/Share/Configs/spare_cursors.txt", CursorList({{"Spare", "Share/Configs/Cursors/arrow.cur"}}));
    WriteHostFile("data/Share/Configs/Interface/Unknown.txt", WindowDefinition("    NO_SUCH_PROPERTY 3\n"));
    // The definition keeps its good MODEL0 and gets a second model whose file is missing; one good
    // skin does not make up for it.
    WriteHostFile("data/Share/Configs/Interface/NoSkin.txt",
                  WindowDefinition("    MODEL MODEL1 \"share/models/missing.txt\" END_OF_MODEL\n"));
    // Only the button's click sound is missing here, while the window's own sound is good.
    // References inside the CONTROLS block thus count for the definition too.
    WriteHostFile("data/Share/Configs/Interface/NoSound.txt", WindowDefinition("", "Share/Music/gone.wav"));
    Pack("data", "cursors.vfs");

    datacheck::DataChecker checker;
    ASSERT_TRUE(checker.HasGL());
    datacheck::Report report = checker.CheckArchive("cursors.vfs", datacheck::ArchiveKind::GAME_DATA);
    // Eight findings, each the file that is broken or that makes a bad reference. arrow.cur is not
    // among them, although the system list names it in the wrong case.
    const std::set<std::string> expected = {
        "share/configs/cursors/cursor.txt",      "share/configs/cursors/soft_cursor.txt",
        "share/configs/cursors/cut.cur",         "share/configs/cursors/noframes.ani",
        "share/configs/spare_cursors.txt",       "share/configs/interface/unknown.txt",
        "share/configs/interface/noskin.txt",    "share/configs/interface/nosound.txt"};
    EXPECT_EQ(FindingPaths(report), expected) << report.Describe();
    std::printf("%s", report.Describe().c_str());
    std::set<std::string> checked;
    for (const datacheck::FileResult* file : report.WithStatus(datacheck::Status::CHECKED))
        checked.insert(file->path);
    // The untouched cursors and the good window must have been read, so the readers are shown to
    // accept as well as to refuse.
    for (const char* good : {"share/configs/cursors/arrow.cur", "share/configs/cursors/hourglass.ani",
                             "share/configs/interface/checkwnd.txt"})
        EXPECT_EQ(checked.count(good), 1u) << good << "\n" << report.Describe();
}

// The configuration tables at the paths the database reads them from, as our fixtures hold them.
const std::vector<std::pair<const char*, const char*>>& ConfigTables()
{
    // Each pair is a fixture's file name and its path in the data. The list is built on the first
    // call and lives to the end of the program, so the returned reference stays valid. The test
    // below takes its number of files from the list's size; a table added here is counted there
    // without another change.
    static const std::vector<std::pair<const char*, const char*>> tables = {
        {"Race.txt", "Share/Configs/Units/Race.txt"},
        {"SubRace.txt", "Share/Configs/Units/SubRace.txt"},
        {"Head.txt", "Share/Configs/Units/Head.txt"},
        {"Arm.txt", "Share/Configs/Units/Arm.txt"},
        {"Leg.txt", "Share/Configs/Units/Leg.txt"},
        {"Actor.txt", "Share/Configs/Units/Actor.txt"},
        {"Armour_sr.txt", "Share/Configs/Units/Armour_sr.txt"},
        {"TroopName.txt", "Share/Configs/Units/TroopName.txt"},
        {"DetType.txt", "Share/Configs/Units/DetType.txt"},
        {"Det_Const.txt", "Share/Configs/Units/Det_Const.txt"},
        {"Constant.txt", "Share/Configs/Constant.txt"},
        {"Resource.txt", "Strategic/Configs/StratGame/Resource.txt"},
        {"Diplomacy.txt", "Strategic/Configs/StratGame/Diplomacy.txt"},
        {"Research_Item.txt", "Strategic/Configs/StratGame/Research/Research_Item.txt"},
        {"soundmaterial.txt", "Tactical/Configs/Sound/soundmaterial.txt"},
        {"Shape.txt", "Strategic/Configs/StratGame/Equipment/Shape.txt"},
        {"HardPoint.txt", "Strategic/Configs/StratGame/Equipment/HardPoint.txt"},
        {"Mode.txt", "Strategic/Configs/StratGame/Equipment/Mode.txt"},
        {"DmgType.txt", "Strategic/Configs/StratGame/Equipment/DmgType.txt"},
        {"Caliber.txt", "Strategic/Configs/StratGame/Equipment/Caliber.txt"},
        {"MissionEnvir.txt", "Strategic/Configs/StratGame/MissionEnvir.txt"},
        {"MissionTemplate.txt", "Strategic/Configs/StratGame/MissionTemplate.txt"},
        {"MissionOrigin.txt", "Share/Configs/Missions/MissionOrigin.txt"},
        {"Objective.txt", "Share/Configs/Missions/Objective.txt"},
        {"Orig_Object.txt", "Share/Configs/Missions/Orig_Object.txt"},
        {"Otrs.txt", "Share/Configs/Units/Otrs.txt"},
        {"Event.txt", "Strategic/Configs/StratGame/Event/Event.txt"},
        {"EventWav.txt", "Strategic/Configs/StratGame/Event/EventWav.txt"},
        {"EventVideo.txt", "Strategic/Configs/StratGame/Event/EventVideo.txt"},
        {"Res_Event.txt", "Strategic/Configs/StratGame/Event/Res_Event.txt"},
        {"Phase.txt", "Strategic/Configs/StratGame/Phase.txt"},
        {"ExpLevel.txt", "Strategic/Configs/StratGame/Character/ExpLevel.txt"},
        {"Experience.txt", "Strategic/Configs/StratGame/Character/Experience.txt"},
        {"Skill.txt", "Strategic/Configs/StratGame/Skill.txt"},
        {"UnitState.txt", "Share/Configs/Units/UnitState.txt"},
        {"Ability.txt", "Share/Configs/Units/Trainings/Ability.txt"},
        {"Train_Abil.txt", "Share/Configs/Units/Trainings/Train_Abil.txt"},
        {"Training.txt", "Share/Configs/Units/Trainings/Training.txt"},
        {"Train_Level.txt", "Share/Configs/Units/Trainings/Train_Level.txt"},
        {"Unit.txt", "Share/Configs/Units/Unit.txt"},
        {"Squad.txt", "Share/Configs/Units/Squad.txt"},
        {"Squad_Unit.txt", "Share/Configs/Units/Squad_Unit.txt"},
        {"Unit_Phase.txt", "Share/Configs/Units/Unit_Phase.txt"},
        {"Situation.txt", "Tactical/Configs/Exclamations/Situation.txt"},
        {"VoiceType.txt", "Tactical/Configs/Exclamations/VoiceType.txt"},
        {"SoldierVoice.txt", "Tactical/Configs/Exclamations/SoldierVoice.txt"},
        {"Situation_Voice.txt", "Tactical/Configs/Exclamations/Situation_Voice.txt"},
        {"EnemySituation.txt", "Tactical/Configs/Exclamations/EnemySituation.txt"},
        {"EnSit_SRace.txt", "Tactical/Configs/Exclamations/EnSit_SRace.txt"},
    };
    return tables;
}

TEST(DataCheck, ReadsConfigurationTablesAndNamesTheBrokenOnes)
{
    ScratchFolder folder;
    const std::string fixtures = std::string(TESSARINE_SOURCE_DIR) + "/tests/game/configdb/fixtures/";
    // The fixtures lie side by side in one folder and are spread over the folders of the game data
    // here.
    for (const auto& [fixture, path] : ConfigTables())
        WriteHostFile(std::string("data/") + path, CrLf(WithoutCr(ReadHostFile(fixtures + fixture))));
    // A count beyond the rows, a movement sound under another list's name, line ends without CR.
    std::string subRaces = ReadHostFile("data/Share/Configs/Units/SubRace.txt");
    // Seven is the length of "ARRAY 2". If the fixture no longer held that text, find would give
    // npos and replace would throw, so the test fails and does not go on with an unbroken table.
    subRaces.replace(subRaces.find("ARRAY 2"), 7, "ARRAY 3");
    WriteHostFile("data/Share/Configs/Units/SubRace.txt", subRaces);
    std::string materials = ReadHostFile("data/Tactical/Configs/Sound/soundmaterial.txt");
    // Eighteen characters, the leading space included, are the name and the keyword that open the
    // record. Just the first such opening is renamed.
    materials.replace(materials.find(" Legs_metal RECORD"), 18, " Legs_soft RECORD");
    WriteHostFile("data/Tactical/Configs/Sound/soundmaterial.txt", materials);
    // The copy written above has CR LF; it is read back and written again with LF alone. Its
    // records stay the same, so the line ends are the only thing wrong with it.
    WriteHostFile("data/Strategic/Configs/StratGame/Diplomacy.txt",
                  WithoutCr(ReadHostFile("data/Strategic/Configs/StratGame/Diplomacy.txt")));
    vfspack::PackResult packed = vfspack::Pack("data", "tables.vfs", {"Share", "Strategic", "Tactical"});
    ASSERT_TRUE(packed.ok) << packed.error;

    datacheck::DataChecker checker;
    datacheck::Report report = checker.CheckArchive("tables.vfs", datacheck::ArchiveKind::GAME_DATA);
    // The fixture's template table names phase files that this archive does not hold.
    const std::set<std::string> expected = {"share/configs/units/subrace.txt",
                                            "tactical/configs/sound/soundmaterial.txt",
                                            "strategic/configs/stratgame/diplomacy.txt",
                                            "strategic/configs/stratgame/missiontemplate.txt"};
    EXPECT_EQ(FindingPaths(report), expected) << report.Describe();
    // The reasons differ by cause. The template table has to name the missing phase file, and the
    // wrong count and the wrong list name both have to give the record reader's error -5. The text
    // for the line ends in the Diplomacy table is not looked at.
    for (const datacheck::FileResult* file : report.Findings()) {
        if (file->path == "strategic/configs/stratgame/missiontemplate.txt") {
            EXPECT_NE(file->reason.find("\"maps/ruins_b/p1.txt\" is not in the data"), std::string::npos) << file->reason;
        } else if (file->path != "strategic/configs/stratgame/diplomacy.txt") {
            EXPECT_NE(file->reason.find("record error -5"), std::string::npos) << file->path << ": " << file->reason;
        }
    }
    // Every table but the four findings: 49 - 4 = 45. None may be left unread.
    EXPECT_EQ(report.WithStatus(datacheck::Status::CHECKED).size(), ConfigTables().size() - 4) << report.Describe();
}

// Each way a system cursor list fails names its entry.
TEST(DataCheck, SystemCursorListNamesTheEntryThatFails)
{
    // what labels the case in the output, list is the full text of Cursor.txt, and reason is a
    // part that the finding's reason must contain.
    struct Case { const char* what; std::string list; const char* reason; };
    std::vector<std::pair<const char*, const char*>> tooMany;
    // One entry more than the 256 slots. All of them name a good cursor, so the number alone is
    // what makes the list fail.
    for (int i = 0; i < 257; ++i)
        tooMany.push_back({"Arrow", "Share/Configs/Cursors/arrow.cur"});
    // The first three rows follow an entry through its steps: the file must exist, have a cursor's
    // extension and decode. The fourth promises one record and holds none, and the last is well
    // formed but too long.
    const Case cases[] = {
        {"missing file", CursorList({{"Gone", "Share/Configs/Cursors/gone.cur"}}), "cursor \"Gone\""},
        {"not a cursor", CursorList({{"Picture", "Share/Configs/Cursors/soft_arrow.tga"}}), "not a .cur or .ani"},
        {"does not decode", CursorList({{"Cut", "Share/Configs/Cursors/cut.ani"}}), "does not read as a cursor"},
        {"not a list", CrLf("Cursor RECORD\nListOfCursor ARRAY 1\nEND_OF_ListOfCursor\n"), "cursor list reader"},
        {"more than the slots", CursorList(tooMany), "more than the 256"},
    };
    // One checker serves all five cases in turn, so what it read in one archive must not change
    // its answer for the next, which has the same name.
    datacheck::DataChecker checker;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew on each turn, so every case has its own tree and the broken list of one case
        // cannot reach the next.
        ScratchFolder folder;
        WriteGoodTree("data");
        // The cut cursor lies in the folder in all cases, though only one list names it. Other
        // findings than the list are therefore possible, and the test looks for the list's own
        // entry and does not compare whole sets.
        WriteHostFile(std::string("data") + CURSORS + "cut.ani", Generated("hourglass.ani").substr(0, 200));
        WriteHostFile(std::string("data") + CURSORS + "Cursor.txt", c.list);
        Pack("data", "list.vfs");
        datacheck::Report report = checker.CheckArchive("list.vfs", datacheck::ArchiveKind::GAME_DATA);
        const datacheck::FileResult* list = nullptr;
        for (const datacheck::FileResult* file : report.Findings())
            if (file->path == "share/configs/cursors/cursor.txt")
                list = file;
        // Ends the test when the list passed, as the next line reads through the pointer.
        ASSERT_NE(list, nullptr) << report.Describe();
        EXPECT_NE(list->reason.find(c.reason), std::string::npos) << list->reason;
    }
}

// The index is well formed and names English/app.str, which is never written. The finding is the
// index itself, the one file in this archive.
TEST(DataCheck, LanguageIndexNamingAMissingStringFileFails)
{
    ScratchFolder folder;
    WriteHostFile("loc/LanguageIndex.txt",
                  CrLf("LOCALIZATION_PACK\nLANGUAGE \"English\"\n    FILE \"English/app.str\"\nEND_OF_LANGUAGE\n"
                       "END_OF_LOCALIZATION_PACK\n"));
    // The folder "." puts the content of loc at the root of the archive, so the index is found as
    // languageindex.txt with no folder in front.
    ASSERT_TRUE(vfspack::Pack("loc", "LocalizationPack.vfs", {"."}).ok);
    datacheck::DataChecker checker;
    datacheck::Report report = checker.CheckArchive("LocalizationPack.vfs", datacheck::ArchiveKind::LOCALIZATION);
    EXPECT_EQ(FindingPaths(report), std::set<std::string>{"languageindex.txt"}) << report.Describe();
}

// UTF-16LE with its byte order mark, as string files are stored.
std::string Utf16(const std::string& text)
{
    // Adds a zero byte after each character, which is right for the ASCII text the tests pass:
    // "<B" becomes 3C 00 42 00. The two bytes of the mark come first.
    std::string out = "\xFF\xFE";
    for (char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

// One string resource around text, which goes between the quotes as it is and so must not hold a
// quote of its own. The line ends are made before the text is widened; a single CR byte put into
// two-byte characters would shift everything after it.
std::string StringFile(const std::string& text)
{
    return Utf16(CrLf("LIST_OF_STR_RES\n    STR_RES\n        ID \"App/ID_TITLE\"\n        LOCALE \"" + text +
                      "\"\n    END_OF_STR_RES\nEND_OF_LIST_OF_STR_RES\n"));
}

TEST(DataCheck, StringFileWithBrokenHypertextFails)
{
    ScratchFolder folder;
    WriteHostFile("loc/LanguageIndex.txt",
                  CrLf("LOCALIZATION_PACK\nLANGUAGE \"English\"\n    FILE \"English/good.str\"\n"
                       "    FILE \"English/broken.str\"\nEND_OF_LANGUAGE\nEND_OF_LOCALIZATION_PACK\n"));
    WriteHostFile("loc/English/good.str", StringFile("<B>bold</B> and plain"));
    // The tags open and close properly, so what is left to refuse is the colour with its four
    // digits. The same tags in good.str style text are covered by the file above.
    WriteHostFile("loc/English/broken.str", StringFile("<COLOR #FF80>x</COLOR>"));
    ASSERT_TRUE(vfspack::Pack("loc", "LocalizationPack.vfs", {"."}).ok);
    datacheck::DataChecker checker;
    datacheck::Report report = checker.CheckArchive("LocalizationPack.vfs", datacheck::ArchiveKind::LOCALIZATION);
    // Both files named by the index exist, so the index has no finding, and good.str passes beside
    // the broken one.
    EXPECT_EQ(FindingPaths(report), std::set<std::string>{"english/broken.str"}) << report.Describe();
}

// An archive that does not open must not look like one without faults. The report then has a
// single finding under the path as it was given.
TEST(DataCheck, MissingArchiveIsOneFinding)
{
    datacheck::DataChecker checker;
    datacheck::Report report = checker.CheckArchive("no-such-archive.vfs", datacheck::ArchiveKind::GAME_DATA);
    EXPECT_EQ(FindingPaths(report), std::set<std::string>{"no-such-archive.vfs"});
}

// A patch of strategic window definitions over the shipped data: each complete definition reads
// with the custom blocks its window reads; a custom block in a window that does not read it, an
// unknown block and a block cut short fail, with the blocks the window reads as the reason.
TEST(DataCheck, StrategicDefinitionsReadOnlyTheirWindowsCustomBlocks)
{
    ScratchFolder folder;
    const std::string interface = "patch/Strategic/Configs/Interface/";
    std::string zunopedia, spaceship, ask, people, myrmecol;
    // The windows come from the screen generator, so these definitions change together with the
    // screens. They are picked by window name, and the order of the generator's list does not
    // matter.
    for (const screengen::ScreenFile& file : screengen::ScreenFiles()) {
        const std::string text = screengen::WindowText(file, true);
        const std::string window = file.window;
        if (window == "ZunopediaWnd")
            zunopedia = text;
        else if (window == "SpaceshipConstructionWnd")
            spaceship = text;
        else if (window == "AskMaterialWnd")
            ask = text;
        else if (window == "AskPeopleWnd")
            people = text;
        else if (window == "MyrmecolWnd")
            myrmecol = text;
    }
    // Stops the test if the generator no longer makes one of the five windows; the changes below
    // work on text that has to be there.
    ASSERT_FALSE(zunopedia.empty() || spaceship.empty() || ask.empty() || people.empty() || myrmecol.empty());
    // Inserts a block as the first control. Ten is the length of CONTROLS with its CR LF, so the
    // block begins on the next line. The text already has CR LF and only the new block goes
    // through CrLf. It is taken by value, which leaves the caller's text as it was.
    auto withBlock = [](std::string text, const std::string& block) {
        return text.insert(text.find("CONTROLS\r\n") + 10, CrLf(block + " \"Stray\"\n  PROPERTIES\n    POSX 0 POSY 0 "
                                                                         "WIDTH 10 HEIGHT 10\n  END_OF_PROPERTIES\n"
                                                                         "END_OF_GUI_COMPONENT \"Stray\"\n"));
    };
    // This window and the next are written unchanged and have to pass, the custom blocks they hold
    // included.
    WriteHostFile(interface + "ZunopediaWnd_opt.txt", zunopedia);
    WriteHostFile(interface + "Geosphere/MyrmecolWnd_opt.txt", myrmecol);
    WriteHostFile(interface + "AskMaterialWnd_opt.txt", withBlock(ask, "EQUIP_PANEL"));
    WriteHostFile(interface + "AskPeopleWnd_opt.txt", withBlock(people, "SHIP_PANEL"));
    // Ends the file 80 characters after the first INVENTORY_PANEL begins, so the closing lines of
    // the window are gone.
    WriteHostFile(interface + "SpaceshipConstructionWnd_opt.txt",
                  spaceship.substr(0, spaceship.find("INVENTORY_PANEL") + 80));
    vfspack::PackResult packed = vfspack::Pack("patch", "mod_screens.vfs", {"Strategic"});
    ASSERT_TRUE(packed.ok) << packed.error;

    datacheck::DataChecker checker;
    ASSERT_TRUE(checker.HasGL());
    // The third argument is the archive under the patch. The patch holds window definitions only,
    // so the files they name are looked up in the shipped data.
    const datacheck::Report report =
        checker.CheckArchive("mod_screens.vfs", datacheck::ArchiveKind::GAME_DATA, RunDir() + "/GameData.vfs");
    const std::string base = "strategic/configs/interface/";
    const std::set<std::string> expected = {base + "askmaterialwnd_opt.txt", base + "askpeoplewnd_opt.txt",
                                            base + "spaceshipconstructionwnd_opt.txt"};
    EXPECT_EQ(FindingPaths(report), expected) << report.Describe();
    // Goes over all files and not just the findings, because the two whole definitions are looked
    // at here as well.
    for (const datacheck::FileResult& file : report.files) {
        if (file.path == base + "askmaterialwnd_opt.txt")
            EXPECT_NE(file.reason.find("custom blocks this window reads: none"), std::string::npos) << file.reason;
        if (file.path == base + "askpeoplewnd_opt.txt")
            EXPECT_NE(file.reason.find("XICHT_PANEL UNIT_ATTRS_PANEL"), std::string::npos) << file.reason;
        if (file.path == base + "zunopediawnd_opt.txt" || file.path == base + "geosphere/myrmecolwnd_opt.txt")
            EXPECT_EQ(file.status, datacheck::Status::CHECKED) << file.path << ": " << file.reason;
    }
}

// Runs the real tool as a separate process, so its output and its exit status are tested along
// with the checks.
TEST(DataCheckTool, NamesTheBrokenFileOfAPatchAndFails)
{
    ScratchFolder folder;
    WriteGoodTree("data");
    // The game data under the patch is packed into the same folder, where the tool can find both
    // archives.
    Pack("data", "GameData.vfs");
    WriteHostFile("patch/Share/Shaders/GLSL/good.frag", GOOD_FRAGMENT);
    // The syntax is right, but the function is declared nowhere, so the shader does not compile.
    WriteHostFile("patch/Share/Shaders/GLSL/tint.frag", "void main() { undefined_call(); }\n");
    // The patch's model names a texture of the game data under it: that reference holds.
    WriteHostFile("patch/Share/Models/patched.txt",
                  ModelText("TEXTURE 0 FILE_NAME \"share/textures/good.dds\" END_OF_TEXTURE", THREE_VERTICES));
    Pack("patch", "mod_tint.vfs");

    const std::string tool = TESSARINE_DATACHECK;
    // The tool gets the folder, not a single archive. Its error output is joined to the normal
    // output, and the shell prints the exit status behind it as text, so one string holds all that
    // is checked.
    const std::string output = RunCommand("'" + tool + "' . 2>&1; echo \"exit=$?\"");
    EXPECT_NE(output.find("share/shaders/glsl/tint.frag"), std::string::npos) << output;
    // The colon belongs to the text looked for, so the path may still appear elsewhere in the
    // output without one.
    EXPECT_EQ(output.find("share/models/patched.txt:"), std::string::npos) << output;
    EXPECT_EQ(output.find("share/shaders/glsl/good.frag:"), std::string::npos) << output;
    EXPECT_NE(output.find("exit=1"), std::string::npos) << output;

    // Without the broken file the patch passes.
    std::filesystem::remove("patch/Share/Shaders/GLSL/tint.frag");
    // Packed again under the same name, as the archive still holds the shader until then.
    Pack("patch", "mod_tint.vfs");
    // This time the patch itself is named. Its model still asks for good.dds, which only the game
    // data holds, and the exit status has to be 0 all the same.
    const std::string clean = RunCommand("'" + tool + "' mod_tint.vfs 2>&1; echo \"exit=$?\"");
    EXPECT_NE(clean.find("exit=0"), std::string::npos) << clean;
}

} // namespace

// The story lists: an unknown trigger and an event name the Event table lacks are findings with
// their reason; a coherent list passes.
TEST(DataCheck, StoryListsNameKnownTriggersAndEvents)
{
    ScratchFolder folder;
    const std::string event = "data/Strategic/Configs/StratGame/Event/";
    // The one event the lists may refer to. The quotes within its name are escaped in the file
    // too, and both lists below have to write them the same way.
    WriteHostFile(event + "Event.txt",
                  CrLf("Event RECORD\n  ListOfEvent ARRAY 1\n    SubEvent RECORD\n      id INT 1\n"
                       "      name STR \"Event \\\"Astronomical observation\\\"\"\n      area STR \"\"\n"
                       "      type STR \"Strat_video\"\n      is_tutorial INT 0\n      is_research_item INT 0\n"
                       "      context STR \"\"\n      phase INT 1\n    END_OF_SubEvent\n  END_OF_ListOfEvent\n"
                       "END_OF_Event\n"));
    // The event name always matches the table, so only the trigger decides whether this list
    // passes.
    auto stratEvent = [](const char* trigger) {
        return CrLf(std::string("StratEvent RECORD\n  ListOfStratEvent ARRAY 1\n    SubStratEvent RECORD\n"
                                "      id INT 1\n      name STR \"Event \\\"Astronomical observation\\\"\"\n"
                                "      order INT 1\n      time FLT 0\n      trigger STR \"") +
                    trigger +
                    "\"\n      event STR \"Impossible event\"\n      tech1 STR \"Unresearchable technology\"\n"
                    "      tech2 STR \"Unresearchable technology\"\n    END_OF_SubStratEvent\n"
                    "  END_OF_ListOfStratEvent\nEND_OF_StratEvent\n");
    };
    // Here the event name is the variable part; a name with quotes has to be passed with its
    // backslashes.
    auto missionList = [](const char* eventName) {
        return CrLf(std::string("MissionList RECORD\n  ListOfMissionList ARRAY 1\n    SubMissionList RECORD\n"
                                "      id INT 1\n      _event_name STR \"") +
                    eventName + "\"\n      name STR \"Cultist codes\"\n    END_OF_SubMissionList\n"
                                "  END_OF_ListOfMissionList\nEND_OF_MissionList\n");
    };
    struct Case { std::string stratEvent; std::string missions; std::set<std::string> findings; };
    // The first row is coherent. In the second the trigger differs from X_START in case alone, so
    // triggers are compared with regard to case, and no event is called Nowhere.
    const Case cases[] = {
        {stratEvent("X_START"), missionList("Event \\\"Astronomical observation\\\""), {}},
        {stratEvent("x_start"), missionList("Nowhere"),
         {"strategic/configs/stratgame/event/stratevent.txt", "strategic/configs/stratgame/event/missionlist.txt"}},
    };
    // Both turns use one folder: the two lists are overwritten and the archive is packed again,
    // while Event.txt stays as it is. The checker is new each time.
    for (const Case& c : cases) {
        WriteHostFile(event + "StratEvent.txt", c.stratEvent);
        WriteHostFile(event + "MissionList.txt", c.missions);
        vfspack::PackResult packed = vfspack::Pack("data", "story.vfs", {"Strategic"});
        ASSERT_TRUE(packed.ok) << packed.error;
        datacheck::DataChecker checker;
        datacheck::Report report = checker.CheckArchive("story.vfs", datacheck::ArchiveKind::GAME_DATA);
        EXPECT_EQ(FindingPaths(report), c.findings) << report.Describe();
        for (const datacheck::FileResult* file : report.Findings())
            EXPECT_FALSE(file->reason.empty()) << file->path;
        // The archive holds three files, the event table and the two lists. With no findings 3 are
        // checked; with two findings 3 - 2 = 1 is left, the event table.
        EXPECT_EQ(report.WithStatus(datacheck::Status::CHECKED).size(), 3u - c.findings.size()) << report.Describe();
    }
}

// The mission's event list and cutscene list over a copy of the shipped configurations: the shipped
// lists pass; an event named twice, a cutscene of an event the mission lacks and a script whose actor
// no table has each fail the list that holds them, with the reason.
TEST(DataCheck, MissionCutscenesNameKnownEventsActorsAndLines)
{
    namespace fs = std::filesystem;
    ScratchFolder folder;
    const fs::path source = fs::path(TESSARINE_SOURCE_DIR) / "data";
    // The lists refer to tables in other folders, such as the actors under Share, so all three
    // configuration trees are copied and not just the event folder.
    for (const char* configs : {"Share/Configs", "Strategic/Configs", "Tactical/Configs"}) {
        fs::create_directories(fs::path("data") / configs);
        fs::copy(source / configs, fs::path("data") / configs, fs::copy_options::recursive);
    }
    const std::string event = "data/Tactical/Configs/Event/";
    // The shipped texts are kept as they are. Every case writes all three files from them, so
    // nothing a case changed carries over to the next.
    const std::string events = ReadHostFile(event + "TactEvent.txt");
    const std::string list = ReadHostFile(event + "TactEventScript.txt");
    const std::string script = ReadHostFile(event + "Script/ControlsLearnt.txt");
    // Changes the first place where from occurs. Text without it comes back unchanged; the case
    // would then find its file passing and fail, so a renamed fixture does not go unnoticed.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const char* const EVENTS = "tactical/configs/event/tactevent.txt";
    const char* const LIST = "tactical/configs/event/tacteventscript.txt";
    struct Case
    {
        const char* what;
        std::string events, list, script;
        const char* broken;   // the file that fails; null: none of the two
        const char* reason;
    };
    // One case passes as shipped and each of the others changes one text. Renaming the second
    // mission gives two events one name, which fails the event list. The last case changes the
    // script, yet the blame falls on the cutscene list, whose reason names the script, the thread
    // and the action.
    const Case cases[] = {
        {"shipped", events, list, script, nullptr, ""},
        {"event named twice", replaced(events, "Second mission on Earth", "First landing on Earth"), list, script,
         EVENTS, "event \"First landing on Earth\" is named twice"},
        {"unknown event", events, replaced(list, "\"Basics of combat\"", "\"Nowhere\""), script, LIST,
         "TactEventScript 4: _event_name \"Nowhere\" names no TactEvent"},
        {"unknown actor", events, list, replaced(script, "Harbour warden", "Nobody"), LIST,
         "Tactical/Configs/Event/Script/ControlsLearnt.txt thread 1 action 1: ACTOR \"Nobody\" names no Actor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHostFile(event + "TactEvent.txt", c.events);
        WriteHostFile(event + "TactEventScript.txt", c.list);
        WriteHostFile(event + "Script/ControlsLearnt.txt", c.script);
        vfspack::PackResult packed = vfspack::Pack("data", "mission.vfs", {"Share", "Strategic", "Tactical"});
        ASSERT_TRUE(packed.ok) << packed.error;
        datacheck::DataChecker checker;
        datacheck::Report report = checker.CheckArchive("mission.vfs", datacheck::ArchiveKind::GAME_DATA);
        // Both lists are looked at in every case: the one at fault has to fail, and the other has
        // to stay CHECKED, so a fault in one must not spread to the other.
        for (const char* path : {EVENTS, LIST}) {
            SCOPED_TRACE(path);
            const datacheck::FileResult* result = nullptr;
            for (const datacheck::FileResult& file : report.files)
                if (file.path == path)
                    result = &file;
            ASSERT_NE(result, nullptr);
            // broken is tested for null first, since the shipped case has none and a std::string
            // cannot be made from it.
            if (c.broken && std::string(c.broken) == path) {
                EXPECT_EQ(result->status, datacheck::Status::FAILED);
                EXPECT_NE(result->reason.find(c.reason), std::string::npos) << result->reason;
            } else {
                EXPECT_EQ(result->status, datacheck::Status::CHECKED) << result->reason;
            }
        }
    }
}

// The animation data: three copies of the creature's type, one with a pack cut short, one with a
// mask naming a bone its skeleton lacks, one whose ragdoll body has a bone without ANIM_BONE_NAME.
// Each broken file is named; the untouched type and the parameter list have no finding.
TEST(DataCheck, NamesBrokenAnimationPacksMasksAndBodies)
{
    ScratchFolder folder;
    namespace fs = std::filesystem;
    const fs::path anims = fs::path(TESSARINE_SOURCE_DIR) / "data/Tactical/Anims";
    fs::create_directories("data/Tactical/Anims");
    fs::copy_file(anims / "AnimParams.txt", "data/Tactical/Anims/AnimParams.txt");
    fs::copy(anims / "Duzaza", "data/Tactical/Anims/Duzaza", fs::copy_options::recursive);
    // Each copy gets one fault further down. The original folder stays untouched as the one that
    // must pass.
    for (const char* copy : {"DuzA", "DuzB", "DuzC"}) {
        const fs::path to = fs::path("data/Tactical/Anims") / copy;
        fs::copy(anims / "Duzaza", to, fs::copy_options::recursive);
        std::string type = ReadHostFile((to / "computed.txt").string());
        // The type's text names its own folder, so every mention is changed; otherwise a copy
        // would read the files of the original and its faults would stay unseen. The search goes
        // on at the same place, which comes to an end because none of the new names contains the
        // old one.
        for (size_t at = type.find("Duzaza"); at != std::string::npos; at = type.find("Duzaza", at))
            type.replace(at, 6, copy);
        WriteHostFile((to / "computed.txt").string(), type);
    }
    const std::string pack = ReadHostFile("data/Tactical/Anims/DuzA/_AnimPacks/Move_.AnimPack");
    // Makes sure that half of the pack is a real cut and not nearly nothing.
    ASSERT_GT(pack.size(), 100u);
    WriteHostFile("data/Tactical/Anims/DuzA/_AnimPacks/Move_.AnimPack", pack.substr(0, pack.size() / 2));
    std::string mask = ReadHostFile("data/Tactical/Anims/DuzB/_Masks/UpperBodyMask.txt");
    // Ten characters on both sides, so the mask keeps its length and its form and just the bone's
    // name is wrong.
    mask.replace(mask.find("Bip01 Head"), 10, "Bip01 Tail");
    WriteHostFile("data/Tactical/Anims/DuzB/_Masks/UpperBodyMask.txt", mask);
    std::string body = ReadHostFile("data/Tactical/Anims/DuzC/Body.txt");
    const size_t name = body.find("ANIM_BONE_NAME \"Bip01 Head\"");
    ASSERT_NE(name, std::string::npos);
    // Takes out the property with its value and leaves the rest of the bone as it was, so the text
    // still reads but lacks the name.
    body.erase(name, std::string("ANIM_BONE_NAME \"Bip01 Head\"").size());
    WriteHostFile("data/Tactical/Anims/DuzC/Body.txt", body);
    vfspack::PackResult packed = vfspack::Pack("data", "anims.vfs", {"Tactical"});
    ASSERT_TRUE(packed.ok) << packed.error;

    datacheck::DataChecker checker;
    datacheck::Report report = checker.CheckArchive("anims.vfs", datacheck::ArchiveKind::GAME_DATA);
    std::set<std::string> found = FindingPaths(report);
    // These four have to be found. The type of the first copy is among them because it uses the
    // pack that was cut.
    for (const char* path : {"tactical/anims/duza/_animpacks/move_.animpack", "tactical/anims/duza/computed.txt",
                             "tactical/anims/duzb/_masks/upperbodymask.txt", "tactical/anims/duzc/body.txt"})
        EXPECT_EQ(found.count(path), 1u) << path << "\n" << report.Describe();
    // The other direction: what else was found must not lie in the untouched type or in the
    // parameter list, and each copy may only have its own fault.
    for (const std::string& path : found) {
        EXPECT_EQ(path.find("tactical/anims/duzaza/"), std::string::npos) << path;
        EXPECT_NE(path, "tactical/anims/animparams.txt");
        // Of the first copy only the cut pack and its type; of the third only the body.
        if (path.rfind("tactical/anims/duza/", 0) == 0)
            EXPECT_TRUE(path == "tactical/anims/duza/computed.txt" ||
                        path == "tactical/anims/duza/_animpacks/move_.animpack") << path;
        // rfind with position 0 looks at the start of the path alone, so this is a test for a
        // prefix. The closing slash keeps the folder duza apart from duzaza.
        if (path.rfind("tactical/anims/duzb/", 0) == 0)
            EXPECT_EQ(path, "tactical/anims/duzb/_masks/upperbodymask.txt");
        if (path.rfind("tactical/anims/duzc/", 0) == 0)
            EXPECT_EQ(path, "tactical/anims/duzc/body.txt");
    }
    // The reason has to point at the cause, the missing property in the body and the unknown bone
    // in the mask.
    for (const datacheck::FileResult* file : report.Findings()) {
        if (file->path == "tactical/anims/duzc/body.txt")
            EXPECT_NE(file->reason.find("ANIM_BONE_NAME"), std::string::npos) << file->reason;
        if (file->path == "tactical/anims/duzb/_masks/upperbodymask.txt")
            EXPECT_NE(file->reason.find("Bip01 Tail"), std::string::npos) << file->reason;
    }
    EXPECT_TRUE(report.WithStatus(datacheck::Status::UNCHECKED).empty()) << report.Describe();
}

// The squad files of the shipped tables read as the game reads them; a copy that names an item the
// Equipment table lacks and a copy cut short are named with their reasons, the shipped one beside
// them passes.
TEST(DataCheck, NamesSquadFilesWithUnknownItemsOrCutShort)
{
    ScratchFolder folder;
    namespace fs = std::filesystem;
    const fs::path source = fs::path(TESSARINE_SOURCE_DIR) / "data";
    // The squad files refer to tables in other folders, so all three configuration trees go into
    // the archive.
    for (const char* configs : {"Share/Configs", "Strategic/Configs", "Tactical/Configs"}) {
        fs::create_directories(fs::path("data") / configs);
        fs::copy(source / configs, fs::path("data") / configs, fs::copy_options::recursive);
    }
    const std::string folderOfDefinitions = "data/Share/Configs/Units/Definitions/";
    const std::string shipped = ReadHostFile(folderOfDefinitions + "raider_basic.txt");
    // The test works on this item's name; if the shipped squad no longer carries it, the test
    // stops here.
    ASSERT_NE(shipped.find("\"Vessel rifle\""), std::string::npos);
    std::string unknown = shipped;
    // Fourteen characters, the quotes included. Only the first mention changes, and one unknown
    // item is enough to fail the file.
    unknown.replace(unknown.find("\"Vessel rifle\""), 14, "\"Lost rifle\"");
    WriteHostFile(folderOfDefinitions + "lost_item.txt", unknown);
    // Both broken copies get new names, so the shipped file stays beside them and is read in the
    // same run.
    WriteHostFile(folderOfDefinitions + "cut_short.txt", shipped.substr(0, shipped.size() / 2));
    vfspack::PackResult packed = vfspack::Pack("data", "squads.vfs", {"Share", "Strategic", "Tactical"});
    ASSERT_TRUE(packed.ok) << packed.error;

    datacheck::DataChecker checker;
    datacheck::Report report = checker.CheckArchive("squads.vfs", datacheck::ArchiveKind::GAME_DATA);
    // Finds a file by its full path in lower case, null when the report does not list it. The
    // pointer leads into report.files, which lives to the end of the test and is not changed.
    auto result = [&](const std::string& path) -> const datacheck::FileResult* {
        for (const datacheck::FileResult& file : report.files)
            if (file.path == path)
                return &file;
        return nullptr;
    };
    const std::string lower = "share/configs/units/definitions/";
    const datacheck::FileResult* good = result(lower + "raider_basic.txt");
    ASSERT_NE(good, nullptr);
    // The kind shows that the file was taken for a squad file and not passed by some more general
    // reader.
    EXPECT_EQ(good->kind, "squad file");
    EXPECT_EQ(good->status, datacheck::Status::CHECKED) << good->reason;
    const datacheck::FileResult* lost = result(lower + "lost_item.txt");
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->status, datacheck::Status::FAILED);
    // The reason has to carry the item's name, so a user can find the entry in the file.
    EXPECT_NE(lost->reason.find("Lost rifle"), std::string::npos) << lost->reason;
    const datacheck::FileResult* cut = result(lower + "cut_short.txt");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->status, datacheck::Status::FAILED);
    // Where the cut falls depends on the length of the shipped file, so a reason is asked for but
    // not its wording.
    EXPECT_FALSE(cut->reason.empty());
}
