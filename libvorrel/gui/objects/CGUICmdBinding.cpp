/*
 * Tests a notification against one binding's type and sender name and runs its handler;
 * CGUICmdTarget::HandleBoundEvent walks a table of such bindings and stops at the first match.
 */
#include "libvorrel/gui/objects/CGUICmdBinding.h"

#include "libvorrel/gui/objects/CGUICmdTarget.h"

#include <utility>

CGUICmdBinding::CGUICmdBinding(CGUICmdTarget* target, Handler handler, int eventType, const char* senderName,
                               bool flag)
    : m_handler(std::move(handler)), m_target(target), m_eventType(eventType), m_senderName(senderName), m_flag(flag)
{
}

bool CGUICmdBinding::Matches(int type, const char* senderName) const
{
    if (type != m_eventType)
        return false;
    if (m_senderName.IsEmpty())
        return true;
    // The binding has a name here, so a null sender name, compared as empty, cannot match.
    return m_senderName == (senderName ? senderName : "");
}

int CGUICmdBinding::Invoke(const char* senderName, CGUIHierarchyObject* sender) const
{
    if (!m_target)
        return 0;
    if (!m_handler)
        return m_target->PassEventToParent(senderName, m_eventType, sender) ? 1 : 0;
    return m_handler(*m_target, sender);
}

void FreeNamedEntries(CGUICmdBindingTable& table)
{
    for (CGUICmdBinding*& binding : table) {
        delete binding;
        binding = nullptr;
    }
}
