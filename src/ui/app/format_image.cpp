/*
 * Shows a format's logo in a label from the file TAppMod names for the section, and clears the
 * label when no picture loads.
 */
#include "app/format_image.h"

#include "app/app_mod.h"

#include <QLabel>
#include <QPixmap>

void LoadFormatImage(QLabel* picture, const TAppMod& app, const QString& section)
{
    const QString file = app.FormatImageFile(section);
    const QPixmap logo = file.isEmpty() ? QPixmap() : QPixmap(file);
    if (logo.isNull()) {
        picture->clear();
    } else {
        picture->setPixmap(logo);
    }
}
