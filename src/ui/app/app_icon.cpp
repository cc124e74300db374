#include "app/app_icon.h"

// The resources of a static library are linked in only when referenced.
static void initUiResources()
{
    Q_INIT_RESOURCE(portelo_ui);
}

QIcon PorteloIcon()
{
    static const bool ready = (initUiResources(), true);
    Q_UNUSED(ready);
    return QIcon(QStringLiteral(":/portelo/portelo.png"));
}
