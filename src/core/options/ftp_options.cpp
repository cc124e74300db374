/*
 * Converts between a format section's FTP keys and the FtpOptions the FTP page edits, and checks
 * port text typed on the page. LoadFtpOptions reads from a TIniFile and holds type and port to
 * known values. SaveFtpOptions writes the same keys into a TIniBatch unchecked, scrambling the
 * password with the key the load uses to unscramble it. Retries and RetryDelay are neither read
 * nor written here.
 */
#include "options/ftp_options.h"

#include "app/ini_file.h"
#include "app/password_scrambler.h"

bool IsFtpPortText(const QString& text)
{
    // Rejecting a leading "0" also rejects "0" itself. The five-character limit keeps toInt from
    // seeing a number too large for int. "021" and "65536" fail, while "21" passes.
    if (text.isEmpty() || text.size() > 5 || text.front() == QLatin1Char('0')) {
        return false;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return text.toInt() <= 65535;
}

int FtpPortFromText(const QString& text)
{
    // Text that fails the check falls back to the default port 21, not to the port stored before.
    return IsFtpPortText(text) ? text.toInt() : FtpKeys::Port.defaultValue;
}

FtpOptions LoadFtpOptions(const TIniFile& ini, const QString& section, const QByteArray& passwordKey)
{
    FtpOptions o;
    o.type = ReadKey(ini, section, FtpKeys::Type);
    // The page offers the types the engine knows; anything else shows the first.
    if (o.type != FtpKeys::TypeFtp && o.type != FtpKeys::TypeFtps && o.type != FtpKeys::TypeSftp) {
        o.type = FtpKeys::Type.defaultValue;
    }
    o.userName = ReadKey(ini, section, FtpKeys::UserName);
    o.password = UnscramblePassword(ReadKey(ini, section, FtpKeys::Password), passwordKey);
    o.server = ReadKey(ini, section, FtpKeys::Server);
    // Read as the profile functions read integers ("0x15" is 21), then held to a usable port.
    const int port = ReadKey(ini, section, FtpKeys::Port);
    // Zero, negative values and values above 65535 all load as 21.
    o.port = port >= 1 && port <= 65535 ? port : FtpKeys::Port.defaultValue;
    o.folder = ReadKey(ini, section, FtpKeys::Folder);
    o.autoStart = ReadKey(ini, section, FtpKeys::AutoStart);
    o.passivMode = ReadKey(ini, section, FtpKeys::PassivMode);
    o.caFile = ReadKey(ini, section, FtpKeys::CaFile);
    o.sftpKeyFile = ReadKey(ini, section, FtpKeys::SftpKeyFile);
    o.sftpKnownHosts = ReadKey(ini, section, FtpKeys::SftpKnownHosts);
    o.atomicUpload = ReadKey(ini, section, FtpKeys::AtomicUpload);
    return o;
}

void SaveFtpOptions(TIniBatch& batch, const QString& section, const FtpOptions& options, const QByteArray& passwordKey)
{
    WriteKey(batch, section, FtpKeys::Type, options.type);
    WriteKey(batch, section, FtpKeys::UserName, options.userName);
    // Values are saved as given: type and port are not checked again here, so they must already be
    // valid.
    WriteKey(batch, section, FtpKeys::Password, ScramblePassword(options.password, passwordKey));
    WriteKey(batch, section, FtpKeys::Server, options.server);
    WriteKey(batch, section, FtpKeys::Port, options.port);
    WriteKey(batch, section, FtpKeys::Folder, options.folder);
    WriteKey(batch, section, FtpKeys::AutoStart, options.autoStart);
    WriteKey(batch, section, FtpKeys::PassivMode, options.passivMode);
    WriteKey(batch, section, FtpKeys::CaFile, options.caFile);
    WriteKey(batch, section, FtpKeys::SftpKeyFile, options.sftpKeyFile);
    WriteKey(batch, section, FtpKeys::SftpKnownHosts, options.sftpKnownHosts);
    WriteKey(batch, section, FtpKeys::AtomicUpload, options.atomicUpload);
}
