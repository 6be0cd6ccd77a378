#pragma once

// A particle system as a model of the ModelManager (kind 82): what the particle manager needs to
// make, copy and register one. It holds references to the models its particles are drawn with and
// to the materials of its textures, and gives them back when destroyed. Main thread only.

#include "libvorrel/render/model/BasicModelBase.h"

#include <vector>

class ParticleBase : public BasicModelBase
{
public:
    explicit ParticleBase(ModelManager* owner);
    ~ParticleBase() override;

    BasicModelBase* Clone(bool deep) const override { (void)deep; return nullptr; }

    // Fills this freshly made system with the other's definition: the models it uses and the
    // materials of its textures (each with a reference of its own), its flags and its box.
    void CopyDefinition(const ParticleBase& other);

    // Takes one more reference on the model (through the ModelManager) or on the material (through
    // the manager's material source) and keeps it until the system is destroyed.
    void AddModel(BasicModelBase* model);
    void AddMaterial(int materialId);

    int GetModelCount() const { return static_cast<int>(m_models.size()); }
    BasicModelBase* GetModel(int i) const { return m_models[i]; }
    int GetMaterialCount() const { return static_cast<int>(m_materialIds.size()); }
    int GetMaterialId(int i) const { return m_materialIds[i]; }
    bool IsTextured() const { return m_textured; }
    void SetTextured(bool textured) { m_textured = textured; }

private:
    std::vector<BasicModelBase*> m_models;   // one ModelManager reference each
    std::vector<int> m_materialIds;          // one material reference each
    bool m_textured = true;                  // particles are quads, not models
};
