/*
 * Loads and saves the full FTP settings of a format, together with the proxy settings of
 * [Settings]. LoadFtpSettings cleans up what it reads: the type is held to the three known values
 * and the port goes through UsableFtpPort. The server and key-file paths are trimmed, retries and
 * delay are clamped, and a proxy that is off is replaced by defaults. Passwords are scrambled with
 * passwordKey on save and unscrambled with it on load, so both sides need the same key.
 */
#include "options/ftp_settings.h"

#include "app/ini_file.h"
#include "app/password_scrambler.h"

#include <algorithm>

int UsableFtpPort(int port)
{
    // Any value below 1 or above kMaxFtpPort becomes the default port. The proxy port is held by
    // the same rule.
    return port >= 1 && port <= kMaxFtpPort ? port : FtpKeys::Port.defaultValue;
}

bool IsFtpPortText(const QString& text)
{
    // A typed port may have no sign, no spaces and no leading zero, and at most five digits. That
    // way toInt cannot overflow before the kMaxFtpPort test.
    if (text.isEmpty() || text.size() > 5 || text.front() == QLatin1Char('0')) {
        return false;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return text.toInt() <= kMaxFtpPort;
}

int FtpPortFromText(const QString& text)
{
    return IsFtpPortText(text) ? text.toInt() : FtpKeys::Port.defaultValue;
}

ProxySettings LoadProxySettings(const TIniFile& ini, const QByteArray& passwordKey)
{
    const QString section = kSettingsSection;
    ProxySettings p;
    p.enabled = ReadKey(ini, section, SettingsKey::Proxy);
    // The proxy server is trimmed on load but saved as it stands.
    p.server = ReadKey(ini, section, SettingsKey::ProxyServer).trimmed();
    p.port = UsableFtpPort(ReadKey(ini, section, SettingsKey::ProxyPort));
    p.userName = ReadKey(ini, section, SettingsKey::ProxyUserName);
    p.password = UnscramblePassword(ReadKey(ini, section, SettingsKey::ProxyPassword), passwordKey);
    return p;
}

void SaveProxySettings(TIniBatch& batch, const ProxySettings& proxy, const QByteArray& passwordKey)
{
    const QString section = kSettingsSection;
    WriteKey(batch, section, SettingsKey::Proxy, proxy.enabled);
    WriteKey(batch, section, SettingsKey::ProxyServer, proxy.server);
    WriteKey(batch, section, SettingsKey::ProxyPort, proxy.port);
    WriteKey(batch, section, SettingsKey::ProxyUserName, proxy.userName);
    // The password goes through SaveProxyPassword, so it is scrambled the same way as when it is
    // saved on its own.
    SaveProxyPassword(batch, proxy.password, passwordKey);
}

void SaveFtpPassword(TIniBatch& batch, const QString& section, const QString& password, const QByteArray& passwordKey)
{
    WriteKey(batch, section, FtpKeys::Password, ScramblePassword(password, passwordKey));
}

void SaveProxyPassword(TIniBatch& batch, const QString& password, const QByteArray& passwordKey)
{
    WriteKey(batch, kSettingsSection, SettingsKey::ProxyPassword, ScramblePassword(password, passwordKey));
}

FtpSettings LoadFtpSettings(const TIniFile& ini, const QString& section, const QByteArray& passwordKey)
{
    FtpSettings s;
    s.type = ReadKey(ini, section, FtpKeys::Type);
    // The types the engine knows; anything else is plain FTP, as the page shows it.
    if (s.type != FtpKeys::TypeFtp && s.type != FtpKeys::TypeFtps && s.type != FtpKeys::TypeSftp) {
        s.type = FtpKeys::Type.defaultValue;
    }
    s.userName = ReadKey(ini, section, FtpKeys::UserName);
    s.password = UnscramblePassword(ReadKey(ini, section, FtpKeys::Password), passwordKey);
    s.server = ReadKey(ini, section, FtpKeys::Server).trimmed();
    // Read as the profile functions read integers ("0x15" is 21), then held to a usable port.
    s.port = UsableFtpPort(ReadKey(ini, section, FtpKeys::Port));
    s.folder = ReadKey(ini, section, FtpKeys::Folder);
    s.autoStart = ReadKey(ini, section, FtpKeys::AutoStart);
    s.passive = ReadKey(ini, section, FtpKeys::PassivMode);
    s.caFile = ReadKey(ini, section, FtpKeys::CaFile);
    s.sftpKeyFile = ReadKey(ini, section, FtpKeys::SftpKeyFile).trimmed();
    s.sftpKnownHosts = ReadKey(ini, section, FtpKeys::SftpKnownHosts).trimmed();
    s.atomicUpload = ReadKey(ini, section, FtpKeys::AtomicUpload);
    // These are clamped rather than defaulted. A negative stored count gives 0 further tries, and
    // one above kMaxFtpRetries gives the maximum.
    s.retries = std::clamp(ReadKey(ini, section, FtpKeys::Retries), 0, kMaxFtpRetries);
    s.retryDelay = std::clamp(ReadKey(ini, section, FtpKeys::RetryDelay), 0, kMaxFtpRetryDelay);
    s.proxy = LoadProxySettings(ini, passwordKey);
    // A disabled proxy is reset to the defaults of a fresh FtpSettings. The result therefore never
    // carries the server or password of a proxy that is switched off.
    if (!s.proxy.enabled) {
        s.proxy = FtpSettings().proxy;
    }
    return s;
}

void SaveFtpSettings(TIniBatch& batch,
                     const QString& section,
                     const FtpSettings& settings,
                     const QByteArray& passwordKey)
{
    WriteKey(batch, section, FtpKeys::Type, settings.type);
    WriteKey(batch, section, FtpKeys::UserName, settings.userName);
    // The password takes the same path as a password saved on its own through SaveFtpPassword.
    SaveFtpPassword(batch, section, settings.password, passwordKey);
    WriteKey(batch, section, FtpKeys::Server, settings.server);
    WriteKey(batch, section, FtpKeys::Port, settings.port);
    WriteKey(batch, section, FtpKeys::Folder, settings.folder);
    WriteKey(batch, section, FtpKeys::AutoStart, settings.autoStart);
    WriteKey(batch, section, FtpKeys::PassivMode, settings.passive);
    WriteKey(batch, section, FtpKeys::CaFile, settings.caFile);
    WriteKey(batch, section, FtpKeys::SftpKeyFile, settings.sftpKeyFile);
    // Retries, RetryDelay and the proxy are not written here. The proxy is stored in [Settings]
    // through SaveProxySettings.
    WriteKey(batch, section, FtpKeys::SftpKnownHosts, settings.sftpKnownHosts);
    WriteKey(batch, section, FtpKeys::AtomicUpload, settings.atomicUpload);
}
