#pragma once

// Puffs of smoke released into a tactical scene: each puff is a self-contained smoke node (the
// engine's particle-system node kind 128) at a world position, drawn with a material "smoke1" of
// its own. The tactical scene makes one emitter when first asked and deletes it with itself; the
// debug console emits puffs at the 3D cursor. Every puff adds a new material entry, so the emitter
// is meant for occasional effects. Puff nodes belong to the scene. Main thread.

class MaterialManager;
class SceneNode;
class ProgramManager;
class TextureManager;
class UScene;
class Vector3;

class CSmokePuffs
{
public:
    static constexpr const char* MATERIAL_NAME = "smoke1";
    static constexpr const char* SMOKE_EFFECT = "prtSmoke1";
    static constexpr const char* SMOKE_TEXTURE = "Share/Textures/Particles/PrtTest.dds";
    static constexpr const char* CURVE_TEXTURE = "Share/Textures/Particles/CurveSet01.dds";

    // The main window's managers (not owned).
    CSmokePuffs(TextureManager* textures, ProgramManager* programs, MaterialManager* materials);
    ~CSmokePuffs();
    CSmokePuffs(const CSmokePuffs&) = delete;
    CSmokePuffs& operator=(const CSmokePuffs&) = delete;

    // Where puffs go (not owned); the puff counter starts again at 1.
    void SetScene(UScene* scene);
    UScene* GetScene() const { return m_scene; }
    // A new unique smoke material with one reference held by the emitter; its id, also kept as the
    // last material. With the flag set nothing is made and -1 comes back; -1 also without a
    // material manager.
    int CreateMaterial(bool flag);
    // A puff at the position (a new smoke node under the scene root, handed back); the kind is
    // accepted and not read. Null, and nothing made, without a scene.
    SceneNode* Emit(int kind, const Vector3& position);
    // Makes the puffs the tactical scenes' smoke emitters (each scene its own emitter over the main
    // window's managers and its engine scene).
    static void Install();

    int GetMaterialId() const { return m_materialId; }
    const int* GetCounter() const { return m_counter; }

private:
    UScene* m_scene = nullptr;
    int* m_counter = nullptr;   // owned; 1 from SetScene
    TextureManager* m_textures;
    ProgramManager* m_programs;
    MaterialManager* m_materials;
    int m_unused[2] = {-1, -1};
    int m_materialId = -1;
};
