/*
 * Helpers for picture file names: building a name from a stock number and an index, a one-off
 * folder scan with the same masks the index uses, and a bare-name check.
 */
#include "images/image_files.h"

#include "app/string_utils.h"
#include "images/image_name_match.h"

QString MakeImageFileName(int stockNo, int index, bool zeroPad)
{
    const QString number = QString::number(stockNo);
    // Index 2 gives "002"; with zeroPad, stock 4711 then gives "0000004711_002.jpg".
    const QString indexText = PadLeft(QString::number(index), 3, QLatin1Char('0'));
    return (zeroPad ? PadLeft(number, imagematch::kPaddedWidth, QLatin1Char('0')) : number) + QLatin1Char('_')
           + indexText + QStringLiteral(".jpg");
}

QString FindImageFiles(const QString& stockNo, const QString& folder)
{
    const QStringList masks = imagematch::masksFor(stockNo);
    QStringList found;
    imagematch::listFiles(folder, [&](const QString& name) {
        if (imagematch::matchesAny(name, masks)) {
            found.append(name);
        }
    });
    return found.join(QLatin1Char(';'));
}

bool IsBareFileName(const QString& name)
{
    // Both slash styles and ":" are refused, so a name with a folder or drive part in either path
    // syntax fails.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1Char(':')) && name != QLatin1String(".") && name != QLatin1String("..");
}
