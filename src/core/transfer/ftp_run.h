#pragma once

// One try of an upload: its state, the libcurl handles it runs on and
// libcurl's callbacks into it. Only the engine's own files include this.

#include "transfer/ftp_transfer.h"

#include <QByteArray>
#include <QChar>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>

#include <curl/curl.h>
#include <exception>

/** Frees the curl handles and string lists however the upload ends. */
struct CurlHandles
{
    CURLM* multi = nullptr; // keeps the connection between the steps of one try
    CURL* curl = nullptr;
    curl_slist* quote = nullptr;
    curl_slist* postQuote = nullptr;

    CurlHandles() = default;
    CurlHandles(const CurlHandles&) = delete;
    CurlHandles& operator=(const CurlHandles&) = delete;
    ~CurlHandles();

    /** Frees both handles now; ending the connection sends QUIT, which the protocol still shows. */
    void close();
    /** Replaces the commands sent after the next request's own (none for an empty list). */
    void setPostQuote(const QList<QByteArray>& commands);
};

// What the installed libcurl offers (ftp_curl_options.cpp).
/** Sets libcurl up, once per process. */
void InitLibcurl();
bool LibcurlCanSftp();
/** libcurl 7.x: no active mode over TLS, and TLS 1.2 at most. */
bool LibcurlBefore8();
QString LibcurlVersion();
/** A write or header callback that swallows what libcurl would otherwise print. */
size_t DiscardCurlData(char*, size_t size, size_t count, void*);

/** Where one try stores its file, and how it reaches the server. */
struct UploadPlace
{
    bool sftp = false;
    bool tls = false;
    bool proxy = false; // through the FTP proxy (never for SFTP)
    QString target;     // "server:port", as messages name it
    QString baseUrl;    // scheme, host and port libcurl connects to (the proxy's with a proxy)
    QString storedName; // the name the transfer writes: the file's own, or "<name>.part"
    QString path;       // URL path of the stored file
    QString finalPath;  // URL path under the file's own name
    QByteArray url;     // baseUrl + path
};

/** The state of one try, which libcurl's callbacks reach through their user pointer. */
struct TftpTransfer::Run
{
    TftpTransfer& engine;
    UploadPlace place;
    QFile file;
    QString greeter; // who greets first: the server, or the proxy in front of it
    qint64 total = 0;
    bool cancel = false;
    bool transferStarted = false;
    QElapsedTimer timer;
    double rate = 0;
    qint64 lastReported = -1;
    QString speedMessage;
    QString remainingMessage;
    QChar decimalPoint;
    int loginsNeeded = 1; // 2 through a proxy: the proxy's and the target's
    int loginsSeen = 0;
    QString lastVerb;
    QString lastArgument;
    QString lastReply;
    QString fileName; // the bare name on the server
    QString sshHost;  // the host as libcurl connects to it (the URL's normalised form), for known_hosts
    bool hostKeyRefused = false;
    bool cleanup = false; // removing what a failed try left: no status changes, a cancel does not stop it
    qint64 bytesSent = 0;
    std::exception_ptr error;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Last, so the handles go first should the try end by an exception: closing the
    // connection still calls back into the members above.
    CurlHandles handles;

    explicit Run(TftpTransfer& e)
        : engine(e)
    {
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    bool stopping() const { return (cancel && !cleanup) || error != nullptr; }
    bool loggedIn() const { return loginsSeen >= loginsNeeded; }

    // ftp_curl_options.cpp
    /** Creates the handles and sets every libcurl option of the upload: login, TLS, host keys, proxy, timeouts. */
    void configure();

    // ftp_run.cpp
    /**
     * curl_easy_perform on the multi handle, returning between turns of the
     * owner's events at least every 20 ms in every phase, so a window stays
     * alive and a cancel gets through.
     */
    CURLcode perform();
    /** Asks about stepUrl on the same connection without sending a file (a size request, or only the post-quote). */
    CURLcode ask(const QByteArray& stepUrl);
    void letEventsThrough();

    // ftp_stored_file.cpp: the steps after the transfer, on the same connection
    /**
     * Compares the stored file's size with the local one (SIZE or a listing for
     * FTP, the attributes for SFTP). Returns the size the server told, -1 when
     * it tells none; a mismatch sets failedStep, a fault of the connection
     * comes back in result.
     */
    qint64 verifyStoredSize(CURLcode& result, QString& failedStep);
    /** Renames "<name>.part" to the file's name, replacing an older file; a refusal sets failedStep. */
    void renameIntoPlace(CURLcode& result, QString& failedStep);
    /** Removes the ".part" a failed or cancelled try left, keeping what the failure's message needs. */
    void removePartFile();

    // ftp_run.cpp: what libcurl reports
    void sent(const QString& line);
    void received(const QString& line);
    void beginTransfer();
    void endTransfer();
    void progress(qint64 sentBytes);
    void sftpLoggedIn();
    void reportLogin();

    static size_t read(char* buffer, size_t size, size_t count, void* data);
    static int xferInfo(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded);
    static int sshKey(CURL*, const curl_khkey* knownKey, const curl_khkey* foundKey, curl_khmatch match, void* data);
    static int debug(CURL*, curl_infotype type, char* text, size_t size, void* data);
};
