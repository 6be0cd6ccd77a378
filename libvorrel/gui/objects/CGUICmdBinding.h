#pragma once

#include "olk/CAString.h"

#include <functional>
#include <type_traits>
#include <vector>

class CGUICmdTarget;
class CGUIHierarchyObject;

// One entry of a window's table of command bindings: a notification type, a sender name (empty: any
// sender) and the handler that runs on the table's owner. The handler is any callable taking the
// target and the sender; member functions of any window class bind through the template constructor.
// A binding made with DefaultHandler passes the notification on to the target's parent under the
// binding's own event type. The flag is stored only.
class CGUICmdBinding
{
public:
    using Handler = std::function<int(CGUICmdTarget& target, CGUIHierarchyObject* sender)>;

    // The handler that stands for CGUICmdTarget::DefaultEventHandler.
    static Handler DefaultHandler() { return Handler(); }

    CGUICmdBinding(CGUICmdTarget* target, Handler handler, int eventType, const char* senderName, bool flag = false);

    // A member function of the target's class, returning int or nothing (nothing counts as 0).
    template <class T, class R>
    CGUICmdBinding(T* target, R (T::*handler)(CGUIHierarchyObject*), int eventType, const char* senderName,
                   bool flag = false)
        : CGUICmdBinding(target, Wrap(handler), eventType, senderName, flag)
    {
    }

    bool Matches(int type, const char* senderName) const;
    int Invoke(const char* senderName, CGUIHierarchyObject* sender) const;

    int GetEventType() const { return m_eventType; }
    const olk::CAString& GetSenderName() const { return m_senderName; }
    CGUICmdTarget* GetTarget() const { return m_target; }
    bool GetFlag() const { return m_flag; }
    bool IsDefault() const { return !m_handler; }

private:
    template <class T, class R>
    static Handler Wrap(R (T::*handler)(CGUIHierarchyObject*))
    {
        return [handler](CGUICmdTarget& target, CGUIHierarchyObject* sender) -> int {
            T& object = static_cast<T&>(target);
            if constexpr (std::is_void_v<R>) {
                (object.*handler)(sender);
                return 0;
            } else {
                return static_cast<int>((object.*handler)(sender));
            }
        };
    }

    Handler m_handler;                  // empty: the default handler
    CGUICmdTarget* m_target;            // not owned: the owner of the table
    int m_eventType;
    olk::CAString m_senderName;
    bool m_flag;
};

using CGUICmdBindingTable = std::vector<CGUICmdBinding*>;   // owned entries

// Deletes every binding of the table and nulls its slots; the table keeps its length.
void FreeNamedEntries(CGUICmdBindingTable& table);
