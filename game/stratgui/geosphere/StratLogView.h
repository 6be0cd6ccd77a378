#pragma once

#include "libvorrel/gui/dialogs/CLogConsole.h"

class CLogger;

// The strategic game's event logger as the log console reads it: its events oldest first, each
// shown while its event type is, with its hypertext composed once. The logger stays the game's.
class CStratLogView : public IGUIEventLog
{
public:
    explicit CStratLogView(CLogger& logger) : m_logger(logger) {}

    int GetEntryCount() const override;
    bool IsEntryShown(int index) const override;
    bool IsEntryNew(int index) const override;
    void ClearEntryNew(int index) override;
    int GetMaxEventsToPrint() const override;
    bool IsChanged() const override;
    void ClearChanged() override;
    void TrimToMax() override;
    int FirstVisibleIndex() const override;
    int FirstNewIndex() const override;
    const olk::CLocString& ComposeText(int index) override;

private:
    CLogger& m_logger;
};
