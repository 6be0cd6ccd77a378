// Records "CameraMng", "GameCamera", "CameraState" and "DebugCamera": the cameras of a running
// mission, game state only. The cameras belong to their scenes: the manager writes each as a slot
// ("PTR" 1 and its record, or 0) and reads a filled slot into the camera it refers to, an empty one
// leaving the camera as it is. The packed views ("tmpValues") are lists of FLT read over the lists
// the cameras hold (elements beyond the saved count stay). A packed view shorter than its camera
// needs, or a remembered view's index outside the list, keeps the view the camera has (reported).

#include "game/records/strat/RecordKeys.h"
#include "game/tact/scene/CCameraMng.h"
#include "game/tact/scene/CGameCamera.h"
#include "olk/LogFacility.h"

#include <bit>

using namespace reckey;

namespace {

// A packed view too short to unpack: reported (the game goes on) and the view kept.
void ReportShort(const char* record, size_t have, int need)
{
    olk::CAssertReturnScope returning;
    OLK_REPORT("%s: %d packed values where %d are needed; the view is kept\n", record, int(have), need);
}

// The words of a camera's packed view (float bits) as FLT values, read over the words held.
int Words(int flags, CMDSStream* stream, const char* key, std::vector<int>& words)
{
    std::vector<float> values;
    values.reserve(words.size());
    for (int word : words)
        values.push_back(std::bit_cast<float>(word));
    RECORD_KEY(FloatArray(flags, stream, key, values, false));
    if (flags & lsLoad) {
        words.clear();
        for (float value : values)
            words.push_back(std::bit_cast<int>(value));
    }
    return 0;
}

// A camera slot: written as a pointer slot; read into the camera held, or into `spare` when the
// manager holds none (that camera is then dropped); "PTR" 0 keeps the camera.
template <class Camera, class Record>
int CameraSlot(int flags, CMDSStream* stream, Camera* held, Record record)
{
    if (flags & lsLoad) {
        bool set = false;
        RECORD_KEY(mdsrec::ReadSlotHead(stream, set));
        if (!set)
            return 0;
        if (held)
            return record(*held);
        Camera spare;
        return record(spare);
    }
    if (!(flags & lsSave))
        return MDS_NO_DIRECTION;
    MDSOutStream* writer = mdsrec::WriterOf(stream);
    if (!writer)
        return MDS_NO_DIRECTION;
    mdsrec::WriteSlotHead(*writer, held != nullptr);
    return held ? record(*held) : 0;
}

}   // namespace

// --- CameraState ----------------------------------------------------------------------------------

int CameraState::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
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
    RECORD_KEY(Words(flags, stream, "tmpValues", tmpValues));
    RECORD_KEY(Close(flags, stream, "CameraState"));
    if (flags & lsLoad) {
        if (tmpValues.size() < size_t(WORDS)) {
            ReportShort("camera state", tmpValues.size(), WORDS);
            return 0;
        }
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
    if ((flags & lsSave) && !(flags & lsLoad))
        camera.SaveToRecord();
    std::vector<float>& record = camera.GetRecord();
    RECORD_KEY(Open(flags, stream, "DebugCamera", fieldName));
    RECORD_KEY(Bool(flags, stream, "screenLimitsCamera", screenLimits));
    RECORD_KEY(Flt(flags, stream, "defTurnSpeed", turn));
    RECORD_KEY(Flt(flags, stream, "defMoveSpeed", move));
    RECORD_KEY(Flt(flags, stream, "defZoomSpeed", zoom));
    RECORD_KEY(FloatArray(flags, stream, "tmpValues", record, false));
    RECORD_KEY(Bool(flags, stream, "playing", playing));
    RECORD_KEY(Close(flags, stream, "DebugCamera"));
    if (flags & lsLoad) {
        if (game) {
            game->SetScreenLimits(screenLimits);
            game->SetSpeeds(move, turn, zoom);
        }
        camera.SetPlaying(playing);
        if (record.size() < size_t(CameraController::RECORD_FLOATS)) {
            ReportShort("debug camera", record.size(), CameraController::RECORD_FLOATS);
            return 0;
        }
        if (game)
            game->RestoreView(record);
        else
            camera.LoadFromRecord();
    }
    return 0;
}

int CGameCamera::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    const bool loading = (flags & lsLoad) != 0;
    if (!loading && (flags & lsSave))
        SaveState();
    if (!loading) {
        RECORD_KEY(Open(flags, stream, "GameCamera", fieldName));
        RECORD_KEY(Int(flags, stream, "movingZDirection", m_movingZDirection));
        RECORD_KEY(Words(flags, stream, "tmpValues", m_tmpValues));
        RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "statesList", m_history, mask, false));
        RECORD_KEY(Int(flags, stream, "indexInStatesList", m_indexInStatesList));
        RECORD_KEY(LoadSaveDebugCamera(*this, flags, stream, "debugCamera"));
        return Close(flags, stream, "GameCamera");
    }
    // A load reads over copies and keeps them only when the whole record was good.
    int movingZ = m_movingZDirection;
    std::vector<int> words = m_tmpValues;
    std::vector<CameraState> history = m_history;
    int index = m_indexInStatesList;
    RECORD_KEY(Open(flags, stream, "GameCamera", fieldName));
    RECORD_KEY(Int(flags, stream, "movingZDirection", movingZ));
    RECORD_KEY(Words(flags, stream, "tmpValues", words));
    RECORD_KEY(LoadSaveRecordArrayField(flags, stream, "statesList", history, mask, false));
    RECORD_KEY(Int(flags, stream, "indexInStatesList", index));
    RECORD_KEY(LoadSaveDebugCamera(*this, flags, stream, "debugCamera"));
    RECORD_KEY(Close(flags, stream, "GameCamera"));
    if (words.size() < size_t(STATE_WORDS)) {
        ReportShort("game camera", words.size(), STATE_WORDS);
        return 0;
    }
    m_movingZDirection = movingZ;
    m_tmpValues = std::move(words);
    m_history = std::move(history);
    m_indexInStatesList = index;
    LoadState();
    return 0;
}

// The key "currentGameCamera" stands twice: the game camera, then the second scene's camera as a
// "DebugCamera" record.
int CCameraMng::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    CacheCameras();
    const bool loading = (flags & lsLoad) != 0;
    int cameraType = m_cameraType;
    int prevType = m_prevType;
    RECORD_KEY(Open(flags, stream, "CameraMng", fieldName));
    RECORD_KEY(Int(flags, stream, "cameraType", cameraType));
    RECORD_KEY(Int(flags, stream, "prevType", prevType));
    auto debugRecord = [&](const char* key) {
        return [&flags, stream, key](CameraController& camera) {
            return LoadSaveDebugCamera(camera, flags, stream, key);
        };
    };
    RECORD_KEY(CameraSlot(flags, stream, m_freeCamera, debugRecord("currentDebugCamera")));
    RECORD_KEY(CameraSlot(flags, stream, m_gameCamera, [&](CGameCamera& camera) {
        return camera.LoadSave(flags, stream, "currentGameCamera", mask);
    }));
    RECORD_KEY(CameraSlot(flags, stream, m_minimapCamera, debugRecord("currentGameCamera")));
    RECORD_KEY(Close(flags, stream, "CameraMng"));
    if (loading) {
        // Saved modes are outside data: anything but a camera mode reads as the free camera.
        m_cameraType = cameraType >= 0 && cameraType <= 6 ? cameraType : FREE;
        m_prevType = prevType >= 0 && prevType <= 6 ? prevType : FREE;
        ReapplyMode();
    }
    return 0;
}
