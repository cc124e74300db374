#pragma once

#include "app/setting_key.h"

#include <QByteArray>
#include <QString>

class TIniBatch;
class TIniFile;

// The FTP keys of an export format's section: the FTP page of the format's
// options edits them, the upload engine and the export dialog read them. The
// proxy keys live in [Settings] and belong to the general settings.
namespace FtpKeys {

inline constexpr IntKey Type{"FTPTyp", 0}; // 0 plain FTP, 1 FTP over explicit TLS, 2 SFTP (SSH)
inline constexpr TextKey UserName{"ftpUserName", ""};
inline constexpr TextKey Password{"ftpPassword", ""}; // stored scrambled
inline constexpr TextKey Server{"ftpServer", ""};
inline constexpr IntKey Port{"ftpPort", 21};
inline constexpr TextKey Folder{"ftpFolder", "/"};
inline constexpr FlagKey AutoStart{"ftpAutoStart", true}; // upload right after the export file is made
inline constexpr FlagKey PassivMode{"ftpPassivMode", true};
inline constexpr TextKey CaFile{"ftpCAFile", ""};        // extra trusted CA certificates (PEM) for type 1
inline constexpr TextKey SftpKeyFile{"sftpKeyFile", ""}; // private key for the SSH login of type 2; empty: password
// The known_hosts file that holds the trusted SSH host keys of type 2; empty: "known_hosts" in the data folder.
inline constexpr TextKey SftpKnownHosts{"sftpKnownHosts", ""};
// Upload under "<name>.part", check it, then rename it to its name, so the folder never holds half a file.
inline constexpr FlagKey AtomicUpload{"ftpAtomicUpload", false};
// Further tries after a fault that can pass (connection refused or broken, timeout, 4xx reply), and the
// seconds between them.
inline constexpr IntKey Retries{"ftpRetries", 2};
inline constexpr IntKey RetryDelay{"ftpRetryDelay", 30};

/** The values of Type. */
enum : int
{
    TypeFtp = 0,
    TypeFtps = 1,
    TypeSftp = 2,
};

} // namespace FtpKeys

/** The FTP settings of one format as the FTP page shows them; the password unscrambled. */
struct FtpOptions
{
    int type = FtpKeys::Type.defaultValue;
    QString userName;
    QString password;
    QString server;
    int port = FtpKeys::Port.defaultValue;
    QString folder = FtpKeys::Folder.Default();
    bool autoStart = FtpKeys::AutoStart.defaultValue;
    bool passivMode = FtpKeys::PassivMode.defaultValue;
    QString caFile;
    QString sftpKeyFile;
    QString sftpKnownHosts; // as stored: empty means the data folder's known_hosts
    bool atomicUpload = FtpKeys::AtomicUpload.defaultValue;

    bool operator==(const FtpOptions&) const = default;
};

/** Whether text is a port number the page accepts: decimal digits without a leading 0, 1 to 65535. */
bool IsFtpPortText(const QString& text);

/** The port of text when IsFtpPortText, else the default port 21. */
int FtpPortFromText(const QString& text);

/**
 * Reads the FTP keys of section in the page's order, each with its default;
 * the password is unscrambled with passwordKey. A stored port that is no
 * number from 1 to 65535 loads as 21; a type other than 0, 1 or 2 loads as 0.
 */
FtpOptions LoadFtpOptions(const TIniFile& ini, const QString& section, const QByteArray& passwordKey);

/** Writes the FTP keys into section in the page's order; the password only scrambled with passwordKey. */
void SaveFtpOptions(TIniBatch& batch, const QString& section, const FtpOptions& options, const QByteArray& passwordKey);
