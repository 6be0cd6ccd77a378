// The fourteen loading pictures of the packed game data: the shipped files are the generator's
// output, and each model, read as a window's skin, sizes the window to the whole 1024 x 768 screen.
#include "tools/loadinggen/LoadingPictures.h"

#include "libvorrel/gui/drawables/CGUIDrawable.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/libvorrel/gui/DrawableTestScene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::string ReadHostBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string WithoutCr(std::string text)
{
    std::string out;
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

// The shipped picture folders hold exactly what the generator draws (regenerate with
// "loadinggen data" after changing it).
TEST(LoadingPictures, ShippedFilesEqualTheGeneratorsOutput)
{
    const std::string data = std::string(TESSARINE_SOURCE_DIR) + "/data/";
    const std::vector<loadinggen::PictureFile> files = loadinggen::MakePictureFiles();
    ASSERT_EQ(files.size(), size_t(2 * loadinggen::ALL_PICTURES));
    std::set<std::string> made;
    for (const loadinggen::PictureFile& file : files) {
        SCOPED_TRACE(file.path);
        made.insert(file.path);
        const std::string bytes(file.bytes.begin(), file.bytes.end());
        const std::string shipped = ReadHostBytes(data + file.path);
        if (file.path.ends_with(".TXT")) {
            EXPECT_EQ(WithoutCr(shipped), WithoutCr(bytes));
        } else {
            EXPECT_TRUE(shipped == bytes) << "differs from the generator's output";
        }
    }
    for (int number = 1; number <= loadinggen::ALL_PICTURES; ++number) {
        const std::filesystem::path folder = std::filesystem::path(data + loadinggen::PicturePath(number)).parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string path = std::filesystem::relative(entry.path(), data).generic_string();
            EXPECT_EQ(made.count(path), 1u) << path << " is not made by the generator";
        }
    }
    // Names as the loading screen forms them; pictures that differ from one another.
    EXPECT_EQ(loadinggen::PicturePath(1), "Share/Models/Interface/Opt/LoadingScreen01/LoadingScreens/01.TXT");
    EXPECT_EQ(loadinggen::PicturePath(14), "Share/Models/Interface/Opt/LoadingScreen14/LoadingScreens/14.TXT");
    EXPECT_EQ(loadinggen::PicturePath(loadinggen::GAME_OVER_PICTURE),
              "Share/Models/Interface/Opt/LoadingScreenGameOver/LoadingScreens/go.txt");
    EXPECT_EQ(loadinggen::PicturePath(loadinggen::MYRMECOL_PICTURE),
              "Share/Models/Interface/Opt/LoadingScreenMyrmecol/LoadingScreens/mrml.txt");
    std::set<std::vector<uint8_t>> pictures;
    for (int number = 1; number <= loadinggen::ALL_PICTURES; ++number)
        pictures.insert(loadinggen::PicturePixels(number));
    EXPECT_EQ(pictures.size(), size_t(loadinggen::ALL_PICTURES));
    EXPECT_EQ(loadinggen::MakePictureFiles()[1].bytes, files[1].bytes);
}

// Each picture, set from the packed data as a window's skin the way the loading screen sets it, is
// read by the model reader and sizes the window to the whole screen. (That its texture reads is the
// data checker's part: it reads every model of the pack and every texture a model names.)
TEST(LoadingPictures, EachPictureSizesItsWindowToTheScreen)
{
    olk::CFatVirtualFileSystem archive((std::string(TESSARINE_RUN_DIR) + "/GameData.vfs").c_str(), olk::VFS_READ);
    ASSERT_TRUE(archive.IsValid());
    olk::CFatVirtualFileSystem* previous = olk::g_vfs;
    olk::g_vfs = &archive;
    {
        DrawableScene gl(128, 96);
        ASSERT_TRUE(gl.IsReady());
        for (int number = 1; number <= loadinggen::ALL_PICTURES; ++number) {
            SCOPED_TRACE(number);
            CGUIDrawable window(gl.desktop.get());
            window.SetRect(0, 0, 10, 10);
            window.SetDummyStyle(CGUIDrawable::DS_NO_DUMMY);
            window.SetModel(loadinggen::PicturePath(number).c_str());
            ASSERT_NE(window.GetSkin(), nullptr);
            EXPECT_NE(window.GetSkin()->GetSliceModel(0), nullptr);
            EXPECT_EQ(window.GetWidth(), loadinggen::SCREEN_WIDTH);
            EXPECT_EQ(window.GetHeight(), loadinggen::SCREEN_HEIGHT);
        }
    }
    olk::g_vfs = previous;
}

} // namespace
