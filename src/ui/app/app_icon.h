#pragma once

#include <QIcon>

/** The application's icon (our own picture, compiled into the program). */
QIcon PorteloIcon();
