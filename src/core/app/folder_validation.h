#pragma once

#include <QString>

/**
 * The check of the shared folder editor when an edited value is posted. An
 * empty value is accepted unchanged. Otherwise the value gets its trailing
 * separator, errorText becomes the message "msgFolderNotFound" of messageFile
 * naming that value, and the value is accepted only when such a folder exists
 * (names compared without regard to case).
 */
bool ValidateFolderValue(QString& value, QString& errorText, const QString& messageFile);
