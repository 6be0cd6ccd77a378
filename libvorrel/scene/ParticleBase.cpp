/*
 * Takes one counted reference per list entry when a model or material is added and gives it back
 * in the destructor, so an id added twice is also released twice. The manager given to the
 * constructor serves both ends: without one nothing is counted and the entries are merely stored.
 * Copying a definition goes through the same add methods.
 */
#include "libvorrel/scene/ParticleBase.h"

#include "libvorrel/render/materials/MaterialSource.h"
#include "libvorrel/render/model/ModelManager.h"

namespace {
const float BOX_HALF_SIZE = 10.0f;
}

ParticleBase::ParticleBase(ModelManager* owner) : BasicModelBase(owner, KIND_PARTICLE)
{
    m_box.max.Set(BOX_HALF_SIZE, BOX_HALF_SIZE, BOX_HALF_SIZE);
    m_box.min.Set(-BOX_HALF_SIZE, -BOX_HALF_SIZE, -BOX_HALF_SIZE);
}

ParticleBase::~ParticleBase()
{
    MaterialSource* materials = m_manager ? m_manager->GetMaterialManager() : nullptr;
    if (materials)
        for (int id : m_materialIds)
            materials->Release(id, false);
    if (m_manager)
        for (BasicModelBase* model : m_models)
            m_manager->ReleaseModel(model, false);
}

void ParticleBase::AddModel(BasicModelBase* model)
{
    if (!model)
        return;
    if (m_manager)
        m_manager->AddRef(model);
    m_models.push_back(model);
}

void ParticleBase::AddMaterial(int materialId)
{
    if (MaterialSource* materials = m_manager ? m_manager->GetMaterialManager() : nullptr)
        materials->AddRef(materialId);
    m_materialIds.push_back(materialId);
}

void ParticleBase::CopyDefinition(const ParticleBase& other)
{
    // Appends to the lists rather than replacing them.
    for (BasicModelBase* model : other.m_models)
        AddModel(model);
    for (int id : other.m_materialIds)
        AddMaterial(id);
    m_textured = other.m_textured;
    m_box = other.m_box;
}
