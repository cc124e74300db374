// The steps after the transfer, on the same connection: the size check of the
// stored file, the rename of "<name>.part" into place, and the removal of what
// a failed try left.

#include "transfer/ftp_errors.h"
#include "transfer/ftp_paths.h"
#include "transfer/ftp_run.h"

#include <QUrl>

namespace {

size_t collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

} // namespace

qint64 TftpTransfer::Run::verifyStoredSize(CURLcode& result, QString& failedStep)
{
    CURL* c = handles.curl;
    const QString& storedName = place.storedName;
    if (place.sftp) {
        engine.addMessage(engine.text("msgFtpCheckingSize", storedName), true);
    }
    // A size request: SIZE for FTP, the file's attributes for SFTP.
    result = ask(place.url);
    qint64 remoteSize = -1;
    if (result == CURLE_OK) {
        curl_off_t length = -1;
        curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        remoteSize = static_cast<qint64>(length);
    }
    if (!place.sftp && !stopping() && remoteSize < 0 && (result == CURLE_OK || !IsPassingFtpFault(result, {}))) {
        // No SIZE: a listing of that one file tells the size on most servers.
        QByteArray listing;
        const QByteArray folderUrl = (place.baseUrl + FtpUploadPath(engine.m_settings.folder, QString())).toUtf8();
        const QByteArray command = QStringLiteral("LIST %1").arg(storedName).toUtf8();
        curl_easy_setopt(c, CURLOPT_URL, folderUrl.constData());
        curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, command.constData());
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &listing);
        errorBuffer[0] = '\0';
        result = perform();
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &DiscardCurlData);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
        remoteSize = result == CURLE_OK ? SizeInFtpListing(listing, storedName) : -1;
        if (result != CURLE_OK && !IsPassingFtpFault(result, lastReply)) {
            result = CURLE_OK; // no listing either: the upload stays unverified
        }
    }
    if (result != CURLE_OK) {
        return remoteSize;
    }
    if (remoteSize >= 0 && remoteSize != total) {
        failedStep =
            engine.text("msgFtpSizeMismatch", {storedName, QString::number(remoteSize), QString::number(total)});
    } else if (remoteSize >= 0) {
        engine.addMessage(engine.text("msgFtpSizeConfirmed", QString::number(remoteSize)), false);
    } else {
        engine.addMessage(engine.text("msgFtpSizeUnknown"), false);
    }
    return remoteSize;
}

void TftpTransfer::Run::renameIntoPlace(CURLcode& result, QString& failedStep)
{
    // Rename the verified file to its name, replacing an older one. OpenSSH's SFTP rename does not
    // replace, so the older file goes first there; the moment without a file is as short as it can be.
    const QString from = QUrl::fromPercentEncoding(place.path.toUtf8());
    const QString to = QUrl::fromPercentEncoding(place.finalPath.toUtf8());
    if (place.sftp) {
        engine.addMessage(engine.text("msgFtpRenaming", place.storedName), true);
        handles.setPostQuote({"*rm " + SftpQuoted(to), "rename " + SftpQuoted(from) + ' ' + SftpQuoted(to)});
    } else {
        handles.setPostQuote({"RNFR " + place.storedName.toUtf8(), "RNTO " + fileName.toUtf8()});
    }
    result = ask(place.url);
    handles.setPostQuote({});
    if (result == CURLE_QUOTE_ERROR) {
        failedStep = engine.text("msgFtpRenameFailed", {place.storedName, fileName});
        if (lastReply.startsWith(QLatin1Char('4')) || lastReply.startsWith(QLatin1Char('5'))) {
            failedStep += QLatin1Char(' ') + engine.text("msgFtpServerReply", lastReply);
        }
    }
}

void TftpTransfer::Run::removePartFile()
{
    // This is cleanup: it runs after a cancel too, quickly, and leaves the failure's own facts as they were.
    cleanup = true;
    const std::exception_ptr keptError = error;
    error = nullptr;
    const int keptLogins = loginsSeen;
    const QString keptVerb = lastVerb;
    const QString keptArgument = lastArgument;
    const QString keptReply = lastReply;
    const QByteArray keptErrorText(errorBuffer);
    CURL* c = handles.curl;
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, 10L);
    const QString from = QUrl::fromPercentEncoding(place.path.toUtf8());
    handles.setPostQuote({place.sftp ? "rm " + SftpQuoted(from) : "DELE " + place.storedName.toUtf8()});
    if (ask(place.url) == CURLE_OK) {
        engine.addMessage(engine.text("msgFtpPartFileRemoved", place.storedName), false);
    }
    handles.setPostQuote({});
    loginsSeen = keptLogins;
    lastVerb = keptVerb;
    lastArgument = keptArgument;
    lastReply = keptReply;
    qstrncpy(errorBuffer, keptErrorText.constData(), sizeof errorBuffer);
    error = keptError;
    cleanup = false;
}
