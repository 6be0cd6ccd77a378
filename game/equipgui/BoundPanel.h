#pragma once

// The event dispatch the soldier panels of the equipment screens share: a panel keeps a table of
// bindings {handler, owner, event code, control name, flag}, built once, and routes every GUI event
// through it. While the panel is not live it ignores the event and does not pass it on; otherwise
// the first binding in the order added whose code matches and whose name is empty or the sender's
// runs and the event stops there; an event no binding takes goes to the parent window. Base is the
// panel's control class (a plain control or a scene panel). Main thread only.

#include "libvorrel/gui/objects/CGUICmdBinding.h"

#include <utility>

template <class Base>
class TBoundPanel : public Base
{
public:
    using Base::Base;
    // A copy starts without bindings: its class builds its own.
    TBoundPanel(const TBoundPanel& source) : Base(source) {}
    ~TBoundPanel() override { DeleteBindings(); }

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override
    {
        return this->HandleBoundEvent(m_bindings, senderName, type, sender);
    }

    // Builds the table; the class adds its bindings in order. Empty by default.
    virtual void BuildBindings() {}
    virtual void DeleteBindings()
    {
        for (CGUICmdBinding* binding : m_bindings)
            delete binding;
        m_bindings.clear();
    }
    const CGUICmdBindingTable& GetBindings() const { return m_bindings; }

protected:
    template <class T, class R>
    void Bind(int eventType, const char* controlName, R (T::*handler)(CGUIHierarchyObject*))
    {
        m_bindings.push_back(new CGUICmdBinding(static_cast<T*>(this), handler, eventType, controlName, false));
    }
    void BindHandler(int eventType, const char* controlName, CGUICmdBinding::Handler handler)
    {
        m_bindings.push_back(new CGUICmdBinding(this, std::move(handler), eventType, controlName, false));
    }
    // A binding that passes the event on to the parent window under its own code.
    void BindToParent(int eventType, const char* controlName)
    {
        m_bindings.push_back(new CGUICmdBinding(this, CGUICmdBinding::DefaultHandler(), eventType, controlName, false));
    }

private:
    CGUICmdBindingTable m_bindings;   // owned entries
};
