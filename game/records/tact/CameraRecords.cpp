// Records "CameraMng", "GameCamera", "CameraState" and "DebugCamera": the cameras of a running
// mission, game state only. Word lists travel as the bits of floats. Loads check what the words
// and indices must satisfy and fail (reported) or fall back instead of trusting a save.

#include "game/records/strat/RecordKeys.h"
#include "game/tact/CCameraMng.h"
#include "game/tact/CGameCamera.h"
#include "olk/LogFacility.h"

#include <bit>

using namespace reckey;

namespace {

// A list of words too short for its record: reported (the game goes on) and refused.
int RejectShort(const char* record, size_t have, int need)
{
    olk::CAssertReturnScope returning;
    OLK_REPORT("%s: %d words where %d are needed\n", record, int(have), need);
    return MDS_ELEMENT_FAILED;
}

}   // namespace

// --- CameraState ----------------------------------------------------------------------------------

int CameraState::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    (void)mask;
    if ((flags & lsSave) && !(flags & lsLoad)) {
        tmpValues.clear();
        for (float e : home.m)
            tmpValues.push_back(std::bit_cast<int>(e));
        tmpValues.push_back(std::bit_cast<int>(distance));
        for (float e : {position.x, position.y, position.z, angles.x, angles.y, angles.z})
            tmpValues.push_back(std::bit_cast<int>(e));
    }
    struct Clear
    {
        std::vector<int>& words;
        ~Clear() { words.clear(); }
    } clear{tmpValues};
    RECORD_KEY(Open(flags, stream, "CameraState", fieldName));
    RECORD_KEY(IntArray(flags, stream, "tmpValues", tmpValues, true));
    RECORD_KEY(Close(flags, stream, "CameraState"));
    if (flags & lsLoad) {
        if (tmpValues.size() < size_t(WORDS))
            return RejectShort("camera state", tmpValues.size(), WORDS);
        for (int k = 0; k < 16; ++k)
            home.m[k] = std::bit_cast<float>(tmpValues[size_t(k)]);
        distance = std::bit_cast<float>(tmpValues[16]);
        position.Set(std::bit_cast<float>(tmpValues[17]), std::bit_cast<float>(tmpValues[18]), std::bit_cast<float>(tmpValues[19]));
        angles.Set(std::bit_cast<float>(tmpValues[20]), std::bit_cast<float>(tmpValues[21]), std::bit_cast<float>(tmpValues[22]));
    }
    return 0;
}

// --- the controller's record --------------------------------------------------------------------------

int LoadSaveDebugCamera(CameraController& camera, int flags, CMDSStream* stream, const char* fieldName)
{
    CGameCamera* game = dynamic_cast<CGameCamera*>(&camera);
    bool screenLimits = game ? game->IsScreenLimits() : false;
    float turn = game ? game->GetTurnSpeedOwn() : camera.GetTurnSpeed();
    float move = game ? game->GetMoveSpeedOwn() : camera.GetMoveSpeed();
    float zoom = game ? game->GetZoomSpeedOwn() : camera.GetZoomSpeed();
    bool playing = camera.IsPlaying();
    std::vector<int> words;
    if ((flags & lsSave) && !(flags & lsLoad)) {
        camera.SaveToRecord();
        for (float f : camera.GetRecord())
            words.push_back(std::bit_cast<int>(f));
    }
    RECORD_KEY(Open(flags, stream, "DebugCamera", fieldName));
    RECORD_KEY(Bool(flags, stream, "screenLimitsCamera", screenLimits));
    RECORD_KEY(Flt(flags, stream, "defTurnSpeed", turn));
    RECORD_KEY(Flt(flags, stream, "defMoveSpeed", move));
    RECORD_KEY(Flt(flags, stream, "defZoomSpeed", zoom));
    RECORD_KEY(IntArray(flags, stream, "tmpValues", words, true));
    RECORD_KEY(Bool(flags, stream, "playing", playing));
    RECORD_KEY(Close(flags, stream, "DebugCamera"));
    if (flags & lsLoad) {
        if (words.size() < size_t(CameraController::RECORD_FLOATS))
            return RejectShort("debug camera", words.size(), CameraController::RECORD_FLOATS);
        if (game) {
            game->SetScreenLimits(screenLimits);
            game->SetSpeeds(move, turn, zoom);
        }
        std::vector<float>& record = camera.GetRecord();
        record.clear();
        for (int k = 0; k < CameraController::RECORD_FLOATS; ++k)
            record.push_back(std::bit_cast<float>(words[size_t(k)]));
        if (game)
            game->RestoreView(record);
        else
            camera.LoadFromRecord();
        camera.SetPlaying(playing);
    }
    return 0;
}

int CGameCamera::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    const bool loading = (flags & lsLoad) != 0;
    if (!loading && (flags & lsSave))
        SaveState();
    if (!loading) {
        RECORD_KEY(Open(flags, stream, "GameCamera", fieldName));
        RECORD_KEY(Int(flags, stream, "movingZDirection", m_movingZDirection));
        RECORD_KEY(IntArray(flags, stream, "tmpValues", m_tmpValues, true));
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "statesList", m_history, mask, true));
        RECORD_KEY(Int(flags, stream, "indexInStatesList", m_indexInStatesList));
        RECORD_KEY(LoadSaveDebugCamera(*this, flags, stream, "debugCamera"));
        return Close(flags, stream, "GameCamera");
    }
    // A load reads into the fields and keeps them only when the whole record was good.
    int movingZ = m_movingZDirection;
    std::vector<int> words;
    std::vector<CameraState> history;
    int index = -1;
    RECORD_KEY(Open(flags, stream, "GameCamera", fieldName));
    RECORD_KEY(Int(flags, stream, "movingZDirection", movingZ));
    RECORD_KEY(IntArray(flags, stream, "tmpValues", words, true));
    if (words.size() < size_t(STATE_WORDS))
        return RejectShort("game camera", words.size(), STATE_WORDS);
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "statesList", history, mask, true));
    RECORD_KEY(Int(flags, stream, "indexInStatesList", index));
    RECORD_KEY(LoadSaveDebugCamera(*this, flags, stream, "debugCamera"));
    RECORD_KEY(Close(flags, stream, "GameCamera"));
    m_movingZDirection = movingZ;
    m_tmpValues = std::move(words);
    m_history = std::move(history);
    m_indexInStatesList = index;
    LoadState();
    return 0;
}

int CCameraMng::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    CacheCameras();
    const bool loading = (flags & lsLoad) != 0;
    int cameraType = m_cameraType;
    int prevType = m_prevType;
    RECORD_KEY(Open(flags, stream, "CameraMng", fieldName));
    RECORD_KEY(Int(flags, stream, "cameraType", cameraType));
    RECORD_KEY(Int(flags, stream, "prevType", prevType));
    CameraController spareFree;
    CGameCamera spareGame;
    CGameCamera spareMinimap;
    RECORD_KEY(LoadSaveDebugCamera(m_freeCamera ? *m_freeCamera : spareFree, flags, stream, "currentDebugCamera"));
    RECORD_KEY((m_gameCamera ? *m_gameCamera : spareGame).LoadSave(flags, stream, "currentGameCamera", mask));
    RECORD_KEY(LoadSaveDebugCamera(m_minimapCamera ? *m_minimapCamera : spareMinimap, flags, stream,
                                   "currentGameCamera"));
    RECORD_KEY(Close(flags, stream, "CameraMng"));
    if (loading) {
        // Saved modes are outside data: anything but a camera mode reads as the free camera.
        m_cameraType = cameraType >= 0 && cameraType <= 6 ? cameraType : FREE;
        m_prevType = prevType >= 0 && prevType <= 6 ? prevType : FREE;
        ReapplyMode();
    }
    return 0;
}
