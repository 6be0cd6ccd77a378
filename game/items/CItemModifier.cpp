#include "game/items/CItemModifier.h"

#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/scene/game/CSceneObject.h"

#include <cstring>

CItemModifier::CItemModifier() = default;

CItemModifier::~CItemModifier()
{
    RemoveModel();
}

void CItemModifier::Begin(CItem* source, int location, CSceneObject* scene)
{
    RemoveModel();
    m_source = source;
    m_scene = scene;
    sourceLocation = location;
    m_copy = source ? std::make_unique<CItem>(*source) : nullptr;
    name = source ? source->attachments.GetReceptacleName() : olk::CAString();
    modified = false;
    angle = 0.0f;
    position[0] = 0.0f;
    position[1] = 0.0f;
    position[2] = 50.0f;
    speed = 45.0f;
    lastTime = 0.0f;
    RefreshModel();
}

void CItemModifier::RemoveModel()
{
    if (m_scene && m_model)
        m_scene->DeleteNode(m_model);
    m_model = nullptr;
}

void CItemModifier::RefreshModel()
{
    RemoveModel();
    if (!m_copy || !m_scene)
        return;
    m_model = m_copy->CreateModel(m_scene, nullptr, "", false, -1, 0, false, 0);
    ApplyTransform();
}

void CItemModifier::ApplyTransform()
{
    if (!m_scene || !m_model)
        return;
    Matrix4 transform;
    transform.MakeRotationDeg(angle, Vector3(0.0f, 0.0f, 1.0f));
    transform[12] = position[0];
    transform[13] = position[1];
    transform[14] = position[2];
    m_scene->SetNodeMatrix(m_model, &transform);
}

void CItemModifier::Rotate(float timeMs)
{
    if (!m_copy || !m_scene || !m_model)
        return;
    float step = lastTime != 0.0f ? timeMs - lastTime : 0.0f;
    lastTime = timeMs;
    angle += step * 0.001f * speed;
    if (angle >= 360.0f)
        angle -= 360.0f;
    else if (angle < 0.0f)
        angle += 360.0f;
    ApplyTransform();
}

bool CItemModifier::FindHardPoint(const char* pointName, int& type, int& index) const
{
    if (!m_copy || !pointName)
        return false;
    const CItemList& list = m_copy->attachments;
    for (int i = 0; i < list.GetCount(); ++i) {
        int positionType = list.GetPositionType(i);
        const char* typeName = itemsvc::GetHardPointName(positionType);
        if (typeName && std::strcmp(typeName, pointName) == 0) {
            type = positionType;
            index = i;
            return true;
        }
    }
    return false;
}

bool CItemModifier::HasHardPoint(const char* pointName) const
{
    int type = -1, index = -1;
    return FindHardPoint(pointName, type, index);
}

bool CItemModifier::CanAttach(const char* pointName, const CItem* addon) const
{
    int type = -1, index = -1;
    return addon && addon->IsAddon() && FindHardPoint(pointName, type, index) &&
           addon->addon.Accepts(type);
}

CItem* CItemModifier::GetAttached(const char* pointName) const
{
    int type = -1, index = -1;
    return FindHardPoint(pointName, type, index) ? m_copy->attachments.GetAt(index) : nullptr;
}

std::unique_ptr<CItem> CItemModifier::Attach(const char* pointName, std::unique_ptr<CItem> addon)
{
    int type = -1, index = -1;
    if (!FindHardPoint(pointName, type, index))
        return addon;
    std::unique_ptr<CItem> previous = m_copy->attachments.ReplaceAt(index, std::move(addon));
    modified = true;
    RefreshModel();
    return previous;
}

std::unique_ptr<CItem> CItemModifier::Detach(const char* pointName)
{
    int type = -1, index = -1;
    if (!FindHardPoint(pointName, type, index))
        return nullptr;
    std::unique_ptr<CItem> previous = m_copy->attachments.DetachAt(index);
    modified = true;
    RefreshModel();
    return previous;
}

CItem* CItemModifier::Close()
{
    RemoveModel();
    modified = false;
    if (m_source && m_copy)
        *m_source = *m_copy;
    m_copy.reset();
    return m_source;
}
