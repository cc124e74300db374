/*
 * Finds the files a format's export left for upload. transferFileExtension reads the format's
 * settings to get the extension. findTransferFiles lists the matching regular files directly in a
 * folder and returns them as sorted absolute paths.
 */
#include "transfer/transfer_files.h"

#include "options/format_registry.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

QString transferFileExtension(const QString& settingsFile, const QString& section)
{
    // When Zip is set, DefaultExt is not read at all.
    if (readFormatKey(settingsFile, section, FormatKeys::Zip)) {
        return QStringLiteral("ZIP");
    }
    QString extension = readFormatKey(settingsFile, section, FormatKeys::DefaultExt).trimmed();
    // This turns ".xml" into "xml", so the later "." + extension does not become "..xml".
    if (extension.startsWith(QLatin1Char('.'))) {
        extension.remove(0, 1);
    }
    return extension;
}

QStringList findTransferFiles(const QString& folder, const QString& extension)
{
    QStringList files;
    if (folder.isEmpty() || extension.isEmpty()) {
        return files;
    }
    // The suffix is compared as text: a name filter would read "*", "?" or "[" in a stored extension as wildcards.
    const QString suffix = QLatin1Char('.') + extension;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    QStringList names;
    for (const QFileInfo& entry : entries) {
        // With extension "xml", "A.XML" matches but "a.xml.bak" does not.
        if (entry.isFile() && entry.fileName().endsWith(suffix, Qt::CaseInsensitive)) {
            names.append(entry.fileName());
        }
    }
    // Names equal apart from case fall back to a case-sensitive compare. "B.xml" then sorts before
    // "b.xml" because 'B' has the lower code.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b; // names differing only in case keep a fixed order
    });
    const QDir dir(folder);
    for (const QString& name : names) {
        files.append(QDir::cleanPath(dir.absoluteFilePath(name)));
    }
    return files;
}
