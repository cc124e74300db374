#include "app/event_pump.h"

#include <QCoreApplication>

bool EventPump::Pump()
{
    if (!Due()) {
        return false;
    }
    PumpNow();
    return true;
}

void EventPump::PumpNow()
{
    // Restarted before the events run: a handler that takes long does not make the next pass come at once.
    m_since.start();
    QCoreApplication::processEvents(m_flags);
}
