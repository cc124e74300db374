/*
 * Checks a posted folder value, filling the error text before the existence test so that a
 * rejected value already has its message.
 */
#include "app/folder_validation.h"

#include "app/format.h"
#include "app/messages.h"
#include "app/paths.h"

bool ValidateFolderValue(QString& value, QString& errorText, const QString& messageFile)
{
    if (value.isEmpty()) {
        return true;
    }
    value = withSeparator(value);
    errorText = FormatText(GetMessageText(messageFile, QStringLiteral("msgFolderNotFound")), value);
    return folderExists(value);
}
