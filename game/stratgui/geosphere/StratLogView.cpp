/*
 * Gives a log console indexed access to the logger's events without holding entries of its own:
 * each call reads or changes the logger directly. Lookups of a single entry go through EventAt,
 * whose null for an index out of range turns into false, no action or an empty text.
 */
#include "game/stratgui/geosphere/StratLogView.h"

#include "game/strat/core/CLogger.h"

namespace {

CLogEvent* EventAt(CLogger& logger, int index)
{
    return index >= 0 && size_t(index) < logger.events.size() ? logger.events[size_t(index)].get() : nullptr;
}

} // namespace

int CStratLogView::GetEntryCount() const
{
    return int(m_logger.events.size());
}

bool CStratLogView::IsEntryShown(int index) const
{
    const CLogEvent* event = EventAt(m_logger, index);
    return event && event->type && event->type->shown;
}

bool CStratLogView::IsEntryNew(int index) const
{
    const CLogEvent* event = EventAt(m_logger, index);
    return event && event->isNew;
}

void CStratLogView::ClearEntryNew(int index)
{
    if (CLogEvent* event = EventAt(m_logger, index))
        event->isNew = false;
}

int CStratLogView::GetMaxEventsToPrint() const
{
    return m_logger.maxEventsToPrint;
}

bool CStratLogView::IsChanged() const
{
    return m_logger.needsRedraw;
}

void CStratLogView::ClearChanged()
{
    m_logger.needsRedraw = false;
}

void CStratLogView::TrimToMax()
{
    m_logger.TrimEvents();
}

int CStratLogView::FirstVisibleIndex() const
{
    return m_logger.FirstEventToPrint();
}

// Counts back from the newest event while the events are new. With old, new, old, new it gives 3;
// when the newest is old it gives the entry count.
int CStratLogView::FirstNewIndex() const
{
    int index = int(m_logger.events.size());
    while (index > 0 && m_logger.events[size_t(index - 1)]->isNew)
        --index;
    return index;
}

const olk::CLocString& CStratLogView::ComposeText(int index)
{
    // Static, because the method returns a reference that must outlive the call.
    static const olk::CLocString EMPTY;
    CLogEvent* event = EventAt(m_logger, index);
    if (!event)
        return EMPTY;
    event->RenderText();
    return event->text;
}
