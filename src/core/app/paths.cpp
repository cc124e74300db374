#include "app/paths.h"

#include <QDir>
#include <QFileInfo>

QString withSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))) {
        return folder;
    }
    return folder + QLatin1Char('/');
}

QString normalizeSeparators(const QString& path)
{
    QString out = path;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

namespace {

// The name of the entry of dir that equals name without regard to case; the
// exact spelling wins. Empty when there is none.
QString matchEntry(const QString& dir, const QString& name)
{
    const QString base = withSeparator(dir.isEmpty() ? QStringLiteral(".") : dir);
    if (QFileInfo::exists(base + name)) {
        return name;
    }
    const QStringList entries =
        QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            return entry;
        }
    }
    return {};
}

} // namespace

QString findEntryCaseInsensitive(const QString& folder, const QString& name)
{
    if (name.isEmpty()) {
        return {};
    }
    const QString entry = matchEntry(folder, name);
    return entry.isEmpty() ? QString() : withSeparator(folder) + entry;
}

QString resolvePathCaseInsensitive(const QString& path)
{
    const QString normal = normalizeSeparators(path);
    if (normal.isEmpty() || QFileInfo::exists(normal)) {
        return normal;
    }
    const QStringList parts = normal.split(QLatin1Char('/'));
    QString resolved; // what we have so far, without a trailing separator unless it is a root
    qsizetype i = 0;
    if (normal.startsWith(QLatin1String("//")) && parts.size() >= 4 && !parts[2].isEmpty()) {
        // A network path: "//server/share" is the root and is not looked up.
        resolved = QStringLiteral("//") + parts[2] + QLatin1Char('/') + parts[3];
        i = 4;
    } else if (normal.startsWith(QLatin1Char('/'))) {
        resolved = QStringLiteral("/");
        i = 1;
    } else if (parts[0].size() == 2 && parts[0][1] == QLatin1Char(':')) {
        resolved = parts[0] + QLatin1Char('/'); // a drive letter
        i = 1;
    }
    bool matching = true;
    for (; i < parts.size(); ++i) {
        QString part = parts[i];
        if (part.isEmpty()) {
            continue;
        }
        if (matching && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QString entry = matchEntry(resolved, part);
            if (entry.isEmpty()) {
                matching = false; // nothing below a missing folder can exist
            } else {
                part = entry;
            }
        }
        resolved = resolved.isEmpty() ? part : withSeparator(resolved) + part;
    }
    if (normal.endsWith(QLatin1Char('/'))) {
        resolved = withSeparator(resolved);
    }
    return resolved;
}

bool folderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(resolvePathCaseInsensitive(path)).isDir();
}

bool fileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(resolvePathCaseInsensitive(path)).isFile();
}
