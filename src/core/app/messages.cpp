#include "app/messages.h"

#include "app/ini_file.h"

QString GetMessageText(const QString& messageFile, const QString& key)
{
    return TIniFile(messageFile).ReadString(QStringLiteral("DE"), key, QString::fromUtf16(kNoMessageText));
}
