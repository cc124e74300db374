#pragma once

#include "app/app_error.h"
#include "transfer/ftp_transfer.h"

#include <QString>

/** Uploads path; the AppError's message when the upload throws one, empty when it does not. */
inline QString UploadError(TftpTransfer& ftp, const QString& path)
{
    try {
        ftp.Upload(path);
    } catch (const AppError& e) {
        return e.message();
    }
    return QString();
}
