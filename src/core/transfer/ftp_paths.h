#pragma once

#include <QByteArray>
#include <QString>

// How the upload engine names servers, folders and files towards libcurl and
// the servers: URLs, URL paths, arguments of server commands, and the size in
// a listing. Pure functions, so every form can be checked without a server.

/**
 * "ftp://host:port" (or another scheme) with the host checked, so a settings
 * value cannot change what the URL means; throws AppError for an empty or
 * malformed host and for a port outside 1 to 65535.
 */
QString FtpServerUrl(const QString& host, int port, const QString& scheme = QStringLiteral("ftp"));

/** The remote path as messages and the upload log name it: the folder as configured, then the name. */
QString FtpRemotePath(QString folder, const QString& fileName);

/**
 * The URL path that makes libcurl send one CWD with the folder exactly as
 * configured (an absolute folder keeps its leading "/", sent as %2F) and then
 * STOR with the bare file name. An empty folder means no CWD at all; an empty
 * file name gives the folder's own path.
 */
QString FtpUploadPath(QString folder, const QString& fileName);

/**
 * The URL path of an SFTP upload. SFTP URLs hold absolute paths: a folder
 * that starts with "/" is taken from the server's root, any other folder (and
 * an empty one) from the login's home folder, which libcurl writes "/~/".
 */
QString SftpUploadPath(QString folder, const QString& fileName);

/**
 * A decoded SFTP path as an argument of an SFTP quote command: in double
 * quotes, with backslashes and quotes escaped. A path in the login's home
 * ("/~/…") is given relative, which the server resolves against the home:
 * libcurl does not expand "~" inside quotes.
 */
QByteArray SftpQuoted(const QString& path);

/**
 * The size of the file name in the reply to "LIST name": the fifth field of
 * the Unix-style line whose name is name (folders are skipped); -1 when no
 * line tells it.
 */
qint64 SizeInFtpListing(const QByteArray& listing, const QString& name);
