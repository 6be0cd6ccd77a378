#pragma once

// The 3D scene of the strategic layer: the flying base's command room ("laputa") with the globe
// floating in it. The globe carries one overlay leaf per area, the border and track line meshes, the
// flying base's marks, and the mission and base markers; the room holds the glow, the control panel,
// the walkway helpers and, on demand, a video screen with its own sound emitter. The globe model owns
// one scene, builds it with Init when the strategic layer resumes, destroys it when it is suspended,
// and drives it every frame. A model that cannot be loaded is reported (source file of this class);
// when the report returns the step goes on without it. Main thread.

#include "game/globe/geosphere/CGeosphereMeshGeom.h"

#include <memory>
#include <vector>

class CBase;
class CGeoShapeTable;
class GeoGameStructItems;
class GeosphereController;
class LaputaController;
class Matrix4;
class SceneNode;

class CGeoScene : public CGeosphereMeshGeom
{
public:
    // The node slots, in their order.
    enum NodeSlot
    {
        SLOT_VLIV = 0,          // "laputa_vliv": the flying base's influence at its position
        SLOT_MARKS = 1,         // "marks": the parent of every marker
        SLOT_RANGE_POS = 2,     // "laputa_range_pos": the mark at the flying base's target
        SLOT_BORDERS = 3,       // "border_model"
        SLOT_TERBORDERS = 4,    // "terborder_model"
        SLOT_TRACKS = 5,        // "track_model"
        SLOT_GLOW = 6,          // "geosphere_glow"
        SLOT_COUNT = 7
    };

    static constexpr float GLOBE_RADIUS = 100.0f;
    // The line kinds whose shapes give the materials of the three line meshes.
    static constexpr int BORDER_KIND = 19;
    static constexpr int TERBORDER_KIND = 13;
    static constexpr int TRACK_KIND = 0;

    // Reads the shape table "Strategic/Configs/Geosphere/Shapes.txt" and makes the screen's emitter.
    CGeoScene();
    ~CGeoScene() override;

    int DestroyScene() override;   // also lets go of the bump materials; -1 always

    // Builds the scene from the controllers and the globe structure store.
    void Init(const GeosphereController& globe, const LaputaController& laputa, GeoGameStructItems& store);

    // --- drawing state -----------------------------------------------------------------------------
    void SetGlobeMatrix(const Matrix4& m);
    void SetGlowMatrix(const Matrix4& m);
    void SetLaputaMatrices(const Matrix4& m);   // the range node and slot 0
    void SetTargetMatrix(const Matrix4& m);     // slot 2
    // The node gets m scaled by (1 - zoom + 0.75) x 1.2: markers shrink as the camera zooms in.
    void SetMarkerMatrix(SceneNode* node, float zoom, const Matrix4& m);
    void SetLightDirection(float x, float y, float z, float w);
    void SetTrackTime(unsigned t);
    // Rz(longitude + 90) Rx(90 - latitude) T(0, 0, radius) S(scale): the frame of a globe point, z
    // up out of the globe.
    void PlacementMatrix(Matrix4& out, float scale, float longitude, float latitude) const;
    const Matrix4* GetGlobeMatrix() const;   // null before Init
    void ShowNode(SceneNode* node, bool show);
    void HighlightArea(int area, bool selected, bool focused, bool emphasised, int mode, float r, float g, float b,
                       float a);
    void RebuildTracks(GeoGameStructItems& store);
    void RebuildBorders(GeoGameStructItems& store);
    void ApplyCameraTransform();
    // The own matrix of the scene's first camera; the identity when there is none.
    void GetFirstCameraMatrix(Matrix4& out) const;

    // --- cameras -----------------------------------------------------------------------------------
    int AddCamera(const char* fileName);   // the new camera's index; -1 without a scene
    void SelectCamera(int index, bool forward, bool animate);
    // False, outputs untouched, without a scene, walkway node or helper of that name.
    bool GetWalkwayHelper(const char* name, float position[3], float direction[3]) const;

    // --- markers (under "marks") -------------------------------------------------------------------
    SceneNode* AddMarkerNode(SceneNode* parent, const char* modelFile, bool hidden, const Matrix4& matrix);
    SceneNode* MissionMarker(float longitude, float latitude, Matrix4& matrixOut, int missionType);
    SceneNode* ShowOrRemoveMissionMarker(SceneNode* node, float longitude, float latitude, Matrix4& matrixOut,
                                         int missionType, bool show);
    SceneNode* GenericMarker(const char* modelFile, float longitude, float latitude, Matrix4& matrixOut);
    SceneNode* BaseMark(const GeoGameStructItems& store, const CBase& base, float longitude, float latitude,
                        Matrix4& matrixOut);
    SceneNode* RefreshBaseMark(SceneNode* node, const GeoGameStructItems& store, const CBase& base,
                               float longitude, float latitude, Matrix4& matrixOut);
    void PlaceBuildingMarks(SceneNode* node, const CBase& base, const GeoGameStructItems& store);
    void AttachBuildingMark(SceneNode* node, const char* modelFile, const char* helperName);
    // The mark model of a base: by its building slots, port slot and terminal (null: none).
    static const char* BaseMarkModel(const CBase& base);
    static const char* MissionMarkerModel(int missionType);   // null: no model

    // --- flying base and room ----------------------------------------------------------------------
    void ReloadWalkways();
    void UpgradeLaputa();
    void ShowVideo(const char* modelFile);
    void PlayVideo();
    bool IsVideoPlaying() const;
    void RemoveVideo();
    bool IsEmitterPlaying() const;

    // --- what the globe model and the windows read -------------------------------------------------
    SceneNode* GetAreaNode() const { return m_areaNode; }
    SceneNode* GetGlobeNode() const { return m_globeNode; }
    SceneNode* GetRoomNode() const { return m_roomNode; }
    SceneNode* GetPanelNode() const { return m_panelNode; }
    SceneNode* GetWalkwayNode() const { return m_waysNode; }
    SceneNode* GetRangeNode() const { return m_rangeNode; }
    SceneNode* GetVideoScreen() const { return m_videoScreen; }
    SceneNode* GetVideoFrame() const { return m_videoFrame; }
    SceneNode* GetNode(int slot) const;   // null outside the slots
    const std::vector<int>& GetBumpMaterials() const { return m_bumpMaterials; }
    const std::vector<int>& GetLightDirIndices() const { return m_lightDirIndices; }
    int GetGlobeLeafCount() const { return m_globeLeafCount; }
    int GetTrackMaterial() const { return m_trackMaterial; }
    int GetTrackEffect() const { return m_trackEffect; }
    int GetGeoTimeIndex() const { return m_geoTimeIndex; }
    int GetEmitter() const { return m_emitter; }
    CGeoShapeTable& GetShapeTable() { return *m_shapes; }

private:
    void ReleaseBumpMaterials();
    void CollectBumpMaterials();
    void TakeTrackMaterial();
    SceneNode* CreateNode(SceneNode* parent, Model* model, const Matrix4* matrix, const char* name);
    SceneNode* CreateLineNode(SceneNode* parent, MeshBase* mesh, int material, const char* name);
    void ReplaceLineMesh(SceneNode* node, MeshBase* mesh);
    Model* LoadReported(const char* fileName, const char* message, int line);

    SceneNode* m_areaNode = nullptr;
    SceneNode* m_globeNode = nullptr;
    SceneNode* m_roomNode = nullptr;
    SceneNode* m_panelNode = nullptr;
    SceneNode* m_videoScreen = nullptr;
    SceneNode* m_videoFrame = nullptr;
    SceneNode* m_waysNode = nullptr;
    SceneNode* m_rangeNode = nullptr;
    SceneNode* m_nodes[SLOT_COUNT] = {};
    std::vector<int> m_bumpMaterials;     // sorted, one reference held on each
    std::vector<int> m_lightDirIndices;   // per bump material: its "lightDir" parameter, -1 none
    int m_globeLeafCount = 0;
    int m_trackMaterial = -1;
    int m_trackEffect = -1;
    int m_geoTimeIndex = -1;
    std::unique_ptr<CGeoShapeTable> m_shapes;
    float m_radius = GLOBE_RADIUS;
    int m_emitter = 0;
};
