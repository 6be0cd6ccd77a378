#include "game/tact/scene/CGameCamera.h"

#include "libvorrel/core/MDSRecordFields.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using mdstest::Reading;
using mdstest::WriteText;

namespace {

std::string Save(CGameCamera& camera)
{
    return WriteText([&](CMDSStream* s) { EXPECT_EQ(camera.LoadSave(14, s, "currentGameCamera", lsmState), 0); });
}

int Load(CGameCamera& camera, const std::string& text)
{
    Reading in(text, true);
    return camera.LoadSave(13, &in.stream, "currentGameCamera", lsmState);
}

// A game camera over a 10,000-unit square, gliding toward a view it was sent to.
void MidAutoMove(CGameCamera& camera)
{
    AABBox box;
    box.min = Vector3(-5000, -5000, -1000);
    box.max = Vector3(5000, 5000, 1000);
    camera.SetLimits(box);
    camera.SendCommand(34);
    camera.SetPosition(Vector3(0, 0, 0));
    camera.SetAngles(Vector3(-45, 0, 10));
    camera.PushHistory();
    camera.MoveTo(Vector3(2000, 1000, 0), Vector3(-30, 0, 60));
    for (int frame = 0; frame < 5; ++frame)
        camera.Update(16);
    ASSERT_TRUE(camera.IsAutoMoving());
}

TEST(CameraRecords, AGameCameraSavedMidMoveReadsBackByteIdenticalAndTheMoveContinues)
{
    CGameCamera camera;
    MidAutoMove(camera);
    const std::string saved = Save(camera);
    EXPECT_EQ(saved.rfind("currentGameCamera GameCamera RECORD\r\n  movingZDirection INT ", 0), 0u) << saved;
    for (const char* key : {"tmpValues ARRAY 10\r\n  FLT ", "statesList ARRAY", "CameraState RECORD", "tmpValues ARRAY 23",
                            "indexInStatesList INT -1", "debugCamera DebugCamera RECORD", "screenLimitsCamera BOOL",
                            "  defTurnSpeed ", "  defMoveSpeed ", "  defZoomSpeed ", "playing BOOL TRUE"})
        EXPECT_NE(saved.find(key), std::string::npos) << key;

    CGameCamera back;
    ASSERT_EQ(Load(back, saved), 0);
    EXPECT_TRUE(back.IsAutoMoving());
    EXPECT_EQ(back.GetHistorySize(), camera.GetHistorySize());
    EXPECT_EQ(Save(back), saved);
    // The move goes on where it was.
    EXPECT_EQ(back.GetTargetPoint().x, 2000.0f);
    const float before = std::hypot(back.GetPosition().x - 2000.0f, back.GetPosition().y - 1000.0f);
    for (int frame = 0; frame < 600 && back.IsAutoMoving(); ++frame)
        back.Update(16);
    EXPECT_FALSE(back.IsAutoMoving());
    EXPECT_LT(std::hypot(back.GetPosition().x - 2000.0f, back.GetPosition().y - 1000.0f), std::min(before, 100.0f));
}

TEST(CameraRecords, AnIdleCameraTakesTheLastViewOfItsHistory)
{
    CGameCamera camera;
    camera.SetPosition(Vector3(300, 400, 0));
    camera.SetAngles(Vector3(-40, 0, 20));
    camera.SetDistance(2000);
    const std::string saved = Save(camera);   // saving pushes the current view
    CGameCamera back;
    ASSERT_EQ(Load(back, saved), 0);
    EXPECT_EQ(back.GetPosition().x, 300.0f);
    EXPECT_EQ(back.GetDistance(), 2000.0f);
    EXPECT_TRUE(back.IsIdle());
    EXPECT_EQ(back.GetVerticalState(), 7);
    // The view already the last of the history is not recorded again: a second save of the camera
    // writes what the first wrote, and the loaded camera saved keeps the history it read.
    EXPECT_EQ(Save(camera), saved);
    const std::string again = Save(back);
    EXPECT_EQ(back.GetHistorySize(), camera.GetHistorySize());
    EXPECT_EQ(again.substr(again.find("statesList")), saved.substr(saved.find("statesList")));
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Removes the first "    FLT x\r\n" line after the marker.
std::string DropValue(std::string text, const std::string& marker)
{
    size_t at = text.find(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    at = text.find("FLT", at + marker.size());
    const size_t start = text.rfind("\r\n", at) + 2;
    const size_t end = text.find("\r\n", at) + 2;
    text.erase(start, end - start);
    return text;
}

// The text with the last "tmpValues ARRAY 23" (the controller's own view) cut to 22 values.
std::string ShortControllerView(const std::string& saved)
{
    const size_t at = saved.rfind("tmpValues ARRAY 23");
    EXPECT_NE(at, std::string::npos);
    std::string text = saved.substr(0, at) + "tmpValues ARRAY 22" + saved.substr(at + 18);
    const size_t value = text.find("FLT", at);
    const size_t start = text.rfind("\r\n", value) + 2;
    text.erase(start, text.find("\r\n", value) + 2 - start);
    return text;
}

TEST(CameraRecords, CraftedRecordsFailOrFallBack)
{
    CGameCamera camera;
    MidAutoMove(camera);
    const std::string saved = Save(camera);

    // Counts the input cannot hold, and a cut record, fail before anything is taken.
    const struct
    {
        const char* name;
        std::string text;
    } failing[] = {
        {"huge history", Replace(saved, "statesList ARRAY 3", "statesList ARRAY 1000000000")},
        {"huge values", Replace(saved, "tmpValues ARRAY 10", "tmpValues ARRAY 2000000000")},
        {"cut short", saved.substr(0, saved.size() / 2)},
        {"another record", Replace(saved, "currentGameCamera GameCamera RECORD", "currentGameCamera GameCameraX RECORD")},
    };
    for (const auto& c : failing) {
        CGameCamera back;
        back.SetPosition(Vector3(7, 7, 7));
        EXPECT_NE(Load(back, c.text), 0) << c.name;
        EXPECT_FALSE(back.IsAutoMoving()) << c.name;
        EXPECT_EQ(back.GetHistorySize(), 0) << c.name;
    }

    // Packed views too short to unpack load, keeping the view they would have set (logged): the
    // camera's own working values (its history is not taken), a remembered view's (the
    // history is read, that view left as it was), the controller's.
    {
        CGameCamera back;
        EXPECT_EQ(Load(back, DropValue(Replace(saved, "tmpValues ARRAY 10", "tmpValues ARRAY 9"), "tmpValues ARRAY 9")), 0);
        EXPECT_EQ(back.GetHistorySize(), 0);
        EXPECT_EQ(back.GetHistoryCursor(), -1);
    }
    {
        CGameCamera back;
        EXPECT_EQ(Load(back, DropValue(Replace(saved, "tmpValues ARRAY 23", "tmpValues ARRAY 22"), "tmpValues ARRAY 22")), 0);
        EXPECT_EQ(back.GetHistorySize(), camera.GetHistorySize());
        EXPECT_EQ(back.GetHistory(0).distance, CameraState().distance);
    }
    {
        CGameCamera back;
        EXPECT_EQ(Load(back, ShortControllerView(saved)), 0);
        EXPECT_EQ(back.GetHistorySize(), camera.GetHistorySize());
    }

    // A history index naming no view gives no cursor; the rest loads.
    for (const char* index : {"99", "-5"}) {
        CGameCamera back;
        ASSERT_EQ(Load(back, Replace(saved, "indexInStatesList INT -1", std::string("indexInStatesList INT ") + index)),
                  0);
        EXPECT_EQ(back.GetHistoryCursor(), -1);
        back.SendCommand(35);
        EXPECT_EQ(back.GetHistoryCursor(), back.GetHistorySize() - 1);
    }
}

TEST(CameraRecords, AStateRecordOfTheHistoryCarries23Words)
{
    CameraState state;
    state.position = Vector3(1, 2, 3);
    state.angles = Vector3(-45, 0, 90);
    state.distance = 1200;
    state.home.SetTranslation(5, 6, 7);
    const std::string text = WriteText([&](CMDSStream* s) { state.LoadSave(14, s, "", lsmState); });
    EXPECT_TRUE(state.tmpValues.empty());
    CameraState back;
    Reading in(text, true);
    ASSERT_EQ(back.LoadSave(13, &in.stream, "", lsmState), 0);
    EXPECT_EQ(back.position.y, 2.0f);
    EXPECT_EQ(back.angles.z, 90.0f);
    EXPECT_EQ(back.distance, 1200.0f);
    EXPECT_EQ(back.home.m[13], 6.0f);
    EXPECT_TRUE(back.tmpValues.empty());
}

}   // namespace
