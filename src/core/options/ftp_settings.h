#pragma once

#include "app/setting_key.h"
#include "app/settings_keys.h"

#include <QByteArray>
#include <QString>

class TIniBatch;
class TIniFile;

// The FTP keys of an export format's section: the FTP page of the format's
// options edits them, the upload engine and the export dialog read them, all
// through LoadFtpSettings/SaveFtpSettings. The proxy keys live in [Settings]
// (settings_keys.h); they are read and written by LoadProxySettings and
// SaveProxySettings, for the settings dialog and the engine alike.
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

/**
 * The proxy keys of [Settings]: the settings dialog edits them, the upload
 * engine uses them for FTP (SITE method). The password unscrambled.
 */
struct ProxySettings
{
    bool enabled = SettingsKey::Proxy.defaultValue;
    QString server;
    int port = SettingsKey::ProxyPort.defaultValue;
    QString userName;
    QString password;

    bool operator==(const ProxySettings&) const = default;
};

/**
 * The FTP settings of one export format, the one form in which the FTP page,
 * the upload engine, the export dialog and the command line see them; the
 * password unscrambled. The proxy is the one of [Settings], and only when it
 * is switched on (see LoadFtpSettings).
 */
struct FtpSettings
{
    int type = FtpKeys::Type.defaultValue; // FtpKeys::TypeFtp, TypeFtps or TypeSftp
    QString userName;
    QString password;
    QString server;
    int port = FtpKeys::Port.defaultValue;
    QString folder = FtpKeys::Folder.Default();
    bool autoStart = FtpKeys::AutoStart.defaultValue;
    bool passive = FtpKeys::PassivMode.defaultValue;
    QString caFile;         // extra trusted CA certificates (PEM) for TLS, besides the system's
    QString sftpKeyFile;    // SFTP: private key for the login (no passphrase, or the password as passphrase)
    QString sftpKnownHosts; // SFTP: the known_hosts file; empty means "known_hosts" in the data folder
    bool atomicUpload = FtpKeys::AtomicUpload.defaultValue;
    int retries = FtpKeys::Retries.defaultValue;       // further tries after a fault that can pass
    int retryDelay = FtpKeys::RetryDelay.defaultValue; // seconds between the tries
    ProxySettings proxy{false, {}, 0, {}, {}};         // switched off: cleared, port 0

    bool operator==(const FtpSettings&) const = default;
};

/** The ranges a stored value is held to; outside them the key's default applies. */
inline constexpr int kMaxFtpPort = 65535;
inline constexpr int kMaxFtpRetries = 10;
inline constexpr int kMaxFtpRetryDelay = 3600;

/** port when it is one (1 to 65535), else the default port 21: the one rule for every stored or typed port. */
int UsableFtpPort(int port);

/** Whether text is a port number the page accepts: decimal digits without a leading 0, 1 to 65535. */
bool IsFtpPortText(const QString& text);

/** The port of text when IsFtpPortText, else the default port 21. */
int FtpPortFromText(const QString& text);

/**
 * Reads the proxy keys of [Settings], each with its default; the password
 * is unscrambled with passwordKey, the server trimmed and the port held to
 * UsableFtpPort.
 */
ProxySettings LoadProxySettings(const TIniFile& ini, const QByteArray& passwordKey);

/** Writes the proxy keys into [Settings]; the password only scrambled with passwordKey. */
void SaveProxySettings(TIniBatch& batch, const ProxySettings& proxy, const QByteArray& passwordKey);

/** Writes only the FTP password of section, scrambled with passwordKey (the command line's --set-ftp-password). */
void SaveFtpPassword(TIniBatch& batch, const QString& section, const QString& password, const QByteArray& passwordKey);

/** Writes only the proxy password, scrambled with passwordKey (the command line's --set-proxy-password). */
void SaveProxyPassword(TIniBatch& batch, const QString& password, const QByteArray& passwordKey);

/**
 * Reads the FTP keys of section, each with its default, and the proxy of
 * [Settings]; the passwords are unscrambled with passwordKey. Every value is
 * normalised here, once for all users:
 * - a port that is no number from 1 to 65535 loads as 21 (UsableFtpPort);
 * - a type other than 0, 1 or 2 loads as 0 (plain FTP);
 * - retries are held to 0..10 and the delay to 0..3600 seconds;
 * - server, key file and known_hosts file are trimmed;
 * - with the proxy switched off every proxy value is cleared and its port is
 *   0, so nothing of a proxy lingers in an upload that does not use one.
 */
FtpSettings LoadFtpSettings(const TIniFile& ini, const QString& section, const QByteArray& passwordKey);

/**
 * Writes the keys of section that the FTP page edits, in the page's order;
 * the password only scrambled with passwordKey. Retries and delay are set in
 * the file by hand and the proxy belongs to [Settings]: those keys are left
 * as they are.
 */
void SaveFtpSettings(TIniBatch& batch,
                     const QString& section,
                     const FtpSettings& settings,
                     const QByteArray& passwordKey);
