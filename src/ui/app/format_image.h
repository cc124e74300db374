#pragma once

#include <QString>

class QLabel;
class TAppMod;

/**
 * Puts the logo of an export format into a picture label: the file that the
 * format's IMAGE setting names in the program's Images folder. A missing or
 * unreadable file clears the picture, without a message.
 */
void LoadFormatImage(QLabel* picture, const TAppMod& app, const QString& section);
