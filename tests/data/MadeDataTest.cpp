// The data the build makes: the cinematics videos (cinegen) and the music pieces (musicgen). Each is
// the same bytes every time it is made and is what the packed game data holds; the videos have the
// size and frame count of their clip and a model for each of the cinematics window's eight kinds; the
// music configuration's five main styles hold the seven selections of the game, every track is a
// made piece, and each piece decodes to its full length.
#include "libvorrel/gui/drawables/CGUIDrawable.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "libvorrel/render/materials/MaterialSource.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/multimedia/OGGFile.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/libvorrel/gui/DrawableTestScene.h"
#include "tests/support/VfsFiles.h"
#include "tools/cinegen/CineClips.h"
#include "tools/musicgen/MusicPieces.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class MadeData : public testing::Test
{
protected:
    void SetUp() override
    {
        archive = std::make_unique<olk::CFatVirtualFileSystem>((std::string(TESSARINE_RUN_DIR) + "/GameData.vfs").c_str(),
                                                               olk::VFS_READ);
        ASSERT_TRUE(archive->IsValid());
    }

    std::string Packed(const std::string& path) { return ReadVfsFile(*archive, path.c_str()); }

    std::unique_ptr<olk::CFatVirtualFileSystem> archive;
};

struct TheoraStream
{
    int width = 0;
    int height = 0;
    int fps = 0;
    int frames = 0;   // data packets after the three headers: one a frame
    bool headersRead = false;
};

// Reads a whole Ogg Theora file with libtheora's decoder: its picture and the number of frames.
TheoraStream ReadTheora(const std::string& bytes)
{
    TheoraStream result;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, long(bytes.size()));
    th_info info;
    th_info_init(&info);
    th_comment comment;
    th_comment_init(&comment);
    th_setup_info* setup = nullptr;
    ogg_stream_state stream;
    bool streamOpen = false;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!streamOpen) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streamOpen = true;
        }
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) == 1) {
            if (!result.headersRead) {
                const int got = th_decode_headerin(&info, &comment, &setup, &packet);
                if (got > 0)
                    continue;
                result.headersRead = got == 0;
            }
            ++result.frames;
        }
    }
    result.width = int(info.pic_width);
    result.height = int(info.pic_height);
    result.fps = info.fps_denominator ? int(info.fps_numerator / info.fps_denominator) : 0;
    if (streamOpen)
        ogg_stream_clear(&stream);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    ogg_sync_clear(&sync);
    return result;
}

TEST_F(MadeData, VideosAreTheClipsOfTheEightCinematicsKinds)
{
    const std::vector<std::string> kinds = {"DalmirLogo",          "Intro",           "Outro",
                                            "Credits",             "MyrmecolAssault", "MyrmecolDestruction",
                                            "MyrmecolVideo_small", "MyrmecolVideo_small_2"};
    ASSERT_EQ(cinegen::Clips().size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        const cinegen::Clip& clip = cinegen::Clips()[i];
        SCOPED_TRACE(clip.name);
        EXPECT_EQ(clip.name, kinds[i]);
        const std::vector<uint8_t> made = cinegen::EncodeClip(clip);
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made, cinegen::EncodeClip(clip));
        EXPECT_EQ(Packed(cinegen::ClipPath(clip)), std::string(made.begin(), made.end()));
        const TheoraStream stream = ReadTheora(std::string(made.begin(), made.end()));
        EXPECT_TRUE(stream.headersRead);
        EXPECT_EQ(stream.width, cinegen::FRAME_WIDTH);
        EXPECT_EQ(stream.height, cinegen::FRAME_HEIGHT);
        EXPECT_EQ(stream.fps, cinegen::FRAMES_PER_SECOND);
        EXPECT_EQ(stream.frames, clip.frames);
        // A few seconds at most, and small.
        EXPECT_LE(clip.frames, 5 * cinegen::FRAMES_PER_SECOND);
        EXPECT_LT(made.size(), 100000u);
        // The window's model shows the clip through its video definition.
        const std::string model = Packed(cinegen::CLIP_FOLDER + kinds[i] + ".txt");
        EXPECT_NE(model.find(cinegen::CLIP_FOLDER + kinds[i] + ".video"), std::string::npos);
        const std::string video = Packed(cinegen::CLIP_FOLDER + kinds[i] + ".video");
        EXPECT_NE(video.find("OGG_FILE \"" + cinegen::ClipPath(clip) + "\""), std::string::npos) << video;
    }
}

// Each cinematics model, given to a window as its skin the way the cinematics window plays it, sizes
// the window to the screen and starts its video: the material of its mesh has a texture animation
// that plays.
TEST_F(MadeData, EachCinematicsModelPlaysItsVideoInAWindow)
{
    olk::CFatVirtualFileSystem* previous = olk::g_vfs;
    olk::g_vfs = archive.get();
    {
        DrawableScene gl(128, 96);
        ASSERT_TRUE(gl.IsReady());
        for (const cinegen::Clip& clip : cinegen::Clips()) {
            SCOPED_TRACE(clip.name);
            CGUIDrawable window(gl.desktop.get());
            window.SetRect(0, 0, 10, 10);
            window.SetDummyStyle(CGUIDrawable::DS_NO_DUMMY);
            window.SetModel((cinegen::CLIP_FOLDER + std::string(clip.name) + ".txt").c_str());
            ASSERT_NE(window.GetSkin(), nullptr);
            BasicModelBase* model = window.GetSkin()->GetSliceModel(0);
            ASSERT_NE(model, nullptr);
            ASSERT_NE(model->GetMaterialSource(), nullptr);
            ASSERT_EQ(model->GetMeshCount(), 1);
            EXPECT_TRUE(model->GetMaterialSource()->AreTexturesPlaying(model->GetMeshMaterial(0)));
            // The video covers the screen, as the cinematics window shows it.
            EXPECT_EQ(window.GetWidth(), 1024);
            EXPECT_EQ(window.GetHeight(), 768);
        }
    }
    olk::g_vfs = previous;
}

TEST_F(MadeData, MusicPiecesAreMadeAlikeAndDecodeToTheirLength)
{
    ASSERT_FALSE(musicgen::Pieces().empty());
    for (const musicgen::Piece& piece : musicgen::Pieces()) {
        SCOPED_TRACE(piece.name);
        const std::vector<uint8_t> made = musicgen::EncodePiece(piece);
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made, musicgen::EncodePiece(piece));
        EXPECT_EQ(Packed(musicgen::PiecePath(piece)), std::string(made.begin(), made.end()));
        OGGFile file(archive.get(), musicgen::PiecePath(piece).c_str());
        ASSERT_TRUE(file.Open(true));
        EXPECT_EQ(file.GetFrequency(), musicgen::SAMPLE_RATE);
        std::vector<uint8_t> buffer(65536);
        size_t bytes = 0;
        while (unsigned got = file.Read(buffer.data(), unsigned(buffer.size())))
            bytes += got;
        EXPECT_EQ(bytes, musicgen::Render(piece).size() * 2);   // 16-bit mono
    }
}

TEST_F(MadeData, MusicConfigurationHoldsTheGamesSelectionsOverMadePieces)
{
    olk::CFatVirtualFileSystem* previous = olk::g_vfs;
    olk::g_vfs = archive.get();
    {
        olk::CAssertReturnScope returning;
        MusicEngine music;
        ASSERT_TRUE(music.LoadConfig("share/configs/music/configZUN.txt"));
        EXPECT_EQ(music.GetMainStyleCount(), 5);
        const char* selections[][2] = {{"Strategic", "Geosphere"},     {"Strategic", "StrategicMenu"},
                                       {"ZunopediaStyle", "Zunopedia"}, {"LoadingStyle", "Loading"},
                                       {"LoadingStyle", "Lose"},        {"CreditsStyle", "Credits"},
                                       {"Tactical", "Factory"}};
        for (const auto& selection : selections) {
            EXPECT_TRUE(music.SelectMainStyle(selection[0])) << selection[0];
            EXPECT_TRUE(music.PlayStyle(selection[1], true)) << selection[1];
        }
    }
    olk::g_vfs = previous;
    // Every track is a made piece, and every piece is played.
    const std::string config = Packed("share/configs/music/configZUN.txt");
    std::set<std::string> named;
    for (size_t at = config.find("Share/Music/"); at != std::string::npos; at = config.find("Share/Music/", at + 1))
        named.insert(config.substr(at, config.find_first_of("\r\n", at) - at));
    std::set<std::string> made;
    for (const musicgen::Piece& piece : musicgen::Pieces())
        made.insert(musicgen::PiecePath(piece));
    EXPECT_EQ(named, made);
}

} // namespace
