#pragma once

#include <QString>

/**
 * One screen for Qt's offscreen platform, as "WIDTHxHEIGHT@PERCENT" in device
 * pixels ("1366x768@125"): its usable height is less a task bar of 40 pixels
 * at 100 % (the offscreen platform has no other way to tell the usable area),
 * and windows get a frame. Writes the platform's configuration into folder and
 * points QT_QPA_PLATFORM at it; call before the application object exists.
 * False, with the reason in error, for a description it cannot read.
 */
bool UseOffscreenScreen(const QString& description, const QString& folder, QString* error);
