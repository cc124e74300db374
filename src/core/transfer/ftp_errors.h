#pragma once

#include <QString>

/** What is known about a failed upload when libcurl gives up. */
struct FtpFailure
{
    int result = 0;   // the libcurl result code
    QString detail;   // libcurl's error text (English), may be empty
    QString lastVerb; // the last command sent (upper case), e.g. "CWD"
    QString lastArgument;
    QString lastReply; // the last reply line of the server
    QString server;    // "host:port" of the target
    QString proxy;     // "host:port" of the proxy, empty without one
    bool loggedIn = false;
    QString file;          // the local file
    bool sftp = false;     // an SFTP upload (SSH), not FTP
    bool keyLogin = false; // SFTP: the login was with a key file
    QString folder;        // the configured server folder
};

/** The German message of a failed upload: what failed, at which server, and why. */
QString FtpFailureMessage(const FtpFailure& failure);

/**
 * Whether an upload that failed with the libcurl result code result (the
 * server's last reply lastReply, empty for SFTP) may go through when tried
 * again: a refused or broken connection, a timeout, a 4xx reply ("try
 * later"). A refused login, a missing folder, a certificate or host key that
 * does not verify and every 5xx reply are final.
 */
bool IsPassingFtpFault(int result, const QString& lastReply);
