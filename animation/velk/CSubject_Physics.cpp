/*
 * Answers a subject's physics calls without simulating: requests come back null, assembling and
 * blending false, and just the controller pointer is consulted or reset.
 */
#include "animation/velk/CAnimQueue.h"
#include "animation/velk/CPhysAnimController.h"
#include "animation/velk/CPhysRequest.h"
#include "animation/velk/CSubject.h"

// Subjects get no ragdoll yet: physics requests are refused and the pose stays animated.

void CSubject::CreateController()
{
}

// Leaves the pointer null, so IsPhysBodyActive answers false afterwards; a second call does
// nothing.
void CSubject::DeleteController()
{
    m_controller.reset();
}

bool CSubject::IsPhysBodyActive() const
{
    return m_controller && m_controller->IsBodyActive();
}

CPhysRequest* CSubject::NewPhysRequest(uint32_t, uint32_t, bool, uint32_t)
{
    return nullptr;
}

CPhysRequest* CSubject::AddFallRequest(uint32_t, uint32_t, bool, bool, uint32_t)
{
    return nullptr;
}

CPhysRequest* CSubject::AddRecoverRequest(uint32_t, uint32_t, uint32_t, uint32_t)
{
    return nullptr;
}

bool CSubject::PhysAssemble(uint32_t)
{
    return false;
}

bool CSubject::BlendPhysStates(CPhysRequest&, uint32_t)
{
    return false;
}

// Fails without reading from the loader, whereas WriteBodyState reports 0 and writes nothing.
int CSubject::ReadBodyState(Loader*)
{
    return -1;
}

int CSubject::WriteBodyState(MDSOutStream*)
{
    return 0;
}
