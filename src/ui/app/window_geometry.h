#pragma once

#include "app/window_placement.h"

class QWidget;

/**
 * Puts a window where a stored placement says, maximized when it was, fitted
 * into the screens there are now (FitWindowRect): moved so that it is wholly
 * visible, no larger than the screen, not below its minimum size. A placement
 * that is no usable place (nothing stored, a damaged value) leaves the window
 * at its default place, with its default size fitted to its screen.
 */
void ApplyWindowPlacement(QWidget& window, const TWindowPlacement& placement);

/** Cuts a window's default size down to the usable area of its screen, frame included. */
void FitWindowToScreen(QWidget& window);

/** The window's place and state to store: its normal geometry while it is maximized. */
TWindowPlacement WindowPlacementOf(const QWidget& window);
