#pragma once

#include "app/window_placement.h"

class QWidget;

/**
 * Puts a window where a stored placement says, maximized when it was. A place
 * on no screen any more (a monitor removed) would open out of reach: the
 * window then keeps its default place.
 */
void ApplyWindowPlacement(QWidget& window, const TWindowPlacement& placement);

/** The window's place and state to store: its normal geometry while it is maximized. */
TWindowPlacement WindowPlacementOf(const QWidget& window);
