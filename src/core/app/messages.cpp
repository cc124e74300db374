#include "app/messages.h"

#include "app/format.h"
#include "app/ini_file.h"
#include "app/paths.h"

#include <QCoreApplication>

QString GetMessageText(const QString& messageFile, const QString& key)
{
    return TIniFile(messageFile).ReadString(QStringLiteral("DE"), key, QString::fromUtf16(kNoMessageText));
}

QString InstalledMessageFile()
{
    // Without the application object the program folder is unknown (a fuzz
    // target, a tool that reads files only): every text is then the default.
    if (QCoreApplication::instance() == nullptr) {
        return QString();
    }
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString name = QStringLiteral("hvPTLStr.ini");
    const QString found = findEntryCaseInsensitive(folder, name);
    return found.isEmpty() ? folder + name : found;
}

QString MessageText(const char* key)
{
    return GetMessageText(InstalledMessageFile(), QLatin1String(key));
}

QString MessageText(const char* key, const QVariantList& values)
{
    return FormatText(MessageText(key), values);
}

QString MessageText(const char* key, const QString& value)
{
    return FormatText(MessageText(key), value);
}
