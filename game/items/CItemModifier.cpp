/*
 * Refits an item on a private copy, leaving the item itself alone until the end. Begin copies the
 * source and builds the model. Attach and Detach find a hard point by name, change the copy's
 * attachments and build the model anew, while Rotate merely moves the existing node. Close or
 * Strip then settles the result with the source or, through the handling rules, with the store;
 * those rules must be set beforehand. The copy and the model node are the state these calls share,
 * and either may be null.
 */
#include "game/items/CItemModifier.h"

#include "game/items/CItem.h"
#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/scene/game/CSceneObject.h"

#include <cstring>
#include <strings.h>

CItemModifier::CItemModifier() = default;

CItemModifier::~CItemModifier()
{
    RemoveModel();
}

void CItemModifier::Begin(CItem* source, int location, ILinkedItemView* soldier, CSceneObject* scene)
{
    // Has to come before m_scene changes, because the old node is deleted through the old scene.
    RemoveModel();
    m_source = source;
    m_soldier = soldier;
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

// Builds a new node, so a pointer from GetModelNode ends with this call. The angle and position
// live in the modifier and are put on the new node, so the turn goes on without a jump.
void CItemModifier::RefreshModel()
{
    RemoveModel();
    if (m_copy && m_scene) {
        m_model = m_copy->CreateModel(m_scene, nullptr, "", false, -1, 0, false, 0);
        ApplyTransform();
    }
    if (m_soldier)
        m_soldier->ShowLinkedItem(m_copy.get());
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
    // The first call after Begin finds lastTime 0 and turns nothing. Later, 20 ms at speed 45 give
    // 0.9 degrees.
    float step = lastTime != 0.0f ? timeMs - lastTime : 0.0f;
    lastTime = timeMs;
    angle += step * 0.001f * speed;
    if (angle >= 360.0f)
        angle -= 360.0f;
    else if (angle < 0.0f)
        angle += 360.0f;
    ApplyTransform();
}

// Leaves type and index as they were when it fails. Success also proves that the copy exists,
// which Attach and Detach rely on.
bool CItemModifier::FindHardPoint(const char* pointName, int& type, int& index) const
{
    if (!m_copy || !pointName)
        return false;
    const CItemList& list = m_copy->attachments;
    for (int i = 0; i < list.GetCount(); ++i) {
        int positionType = list.GetPositionType(i);
        const char* typeName = itemsvc::GetHardPointName(positionType);
        if (typeName && strcasecmp(typeName, pointName) == 0) {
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

// To be asked before Attach, which does not test the fit itself. An occupied hard point does not
// count against the add-on.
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

CItem* CItemModifier::HandToStore(std::unique_ptr<CItem>& item)
{
    return m_rules && item ? m_rules->HandToStore(item) : nullptr;
}

// The working copy goes to the store in place of one piece of the source store item. The copy is
// handed in first: were the piece taken first and the copy refused, the piece would be lost.
CItem* CItemModifier::ReplaceSourceInStore()
{
    CItem* result = HandToStore(m_copy);
    if (!result)
        return nullptr;
    m_copy.reset();
    if (m_rules && m_source)
        m_rules->TakeOneFromStore(*m_source);
    return result;
}

CItem* CItemModifier::Close(bool cancel)
{
    RemoveModel();
    modified = false;
    if (cancel)
        return Strip(true);
    if (!IsItemMode())
        return ReplaceSourceInStore();
    // Assigns into the existing object, so pointers to the source item stay good.
    if (m_source && m_copy)
        *m_source = *m_copy;
    m_copy.reset();
    return m_source;
}

CItem* CItemModifier::Strip(bool keepCopy)
{
    modified = false;
    const bool itemMode = IsItemMode();
    RemoveModel();
    // Taking apart works on the source itself in item mode and on the working copy of a store
    // item; a cancel (keepCopy) hands in the working copy's add-ons in either mode and leaves the
    // source as it was.
    const bool onSource = itemMode && !keepCopy;
    if (onSource)
        m_copy.reset();
    CItem* working = onSource ? m_source : m_copy.get();
    if (working) {
        CItemList& list = working->attachments;
        // DetachAt keeps the slot, so the index loop stays right and a refused add-on returns to
        // the position it came from.
        for (int i = 0; i < list.GetCount(); ++i) {
            std::unique_ptr<CItem> addon = list.DetachAt(i);
            if (addon && !HandToStore(addon))
                list.ReplaceAt(i, std::move(addon));
        }
        // The selected mode may have come from an add-on that is gone, so the selection starts
        // again at 0.
        working->modes.Rebuild();
        if (working->HasModes())
            working->modes.SelectMode(0);
    }
    if (!keepCopy && !itemMode)
        return working ? ReplaceSourceInStore() : nullptr;
    // Handing in comes before taking out, which makes the count come out: an add-on still on both
    // copy and source goes in once and out once, while one put on in place of the source's stays
    // in the store and the source's is taken out.
    if (keepCopy) {
        m_copy.reset();
        // The source's own add-ons went in with the copy's: the store gives one of each back.
        if (m_source && m_rules)
            for (const std::unique_ptr<CItem>& item : m_source->attachments.items)
                if (item)
                    m_rules->TakeOneFromStore(*item);
    }
    if (!m_source)
        return nullptr;
    m_source->InvalidateDisplayText();
    for (const std::unique_ptr<CItem>& item : m_source->attachments.items)
        if (item)
            item->InvalidateDisplayText();
    return m_source;
}
