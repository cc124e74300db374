// Feeds arbitrary bytes to the program's side of the known_hosts file: the
// file as AddKnownHost finds it (it must keep every byte and add exactly one
// line, or throw AppError), and the keys its lines hold as the host-key check
// reads them (SshHostKey::FromBase64 of a line's key field, FromBlob of raw
// bytes): null for anything malformed, never a crash or an out-of-bounds read.

#include "app/app_error.h"
#include "fuzz_support.h"
#include "transfer/ssh_host_keys.h"

#include <QFile>

namespace {

void touch(const SshHostKey& key)
{
    if (!key.isNull()) {
        Fuzz::Expect(!key.type.isEmpty() && key.blob.size() >= 4 + key.type.size(), "a key's type is in its blob");
        (void)key.Description();
        (void)KnownHostsLine(QStringLiteral("example.org"), 2222, key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString knownHosts = Fuzz::FilePath(QStringLiteral("known_hosts"));
    // An ssh-ed25519 key in the wire format: the type, then 32 key bytes.
    static const SshHostKey key = SshHostKey::FromBlob(
        QByteArray::fromHex("0000000b7373682d65643235353139000000200102030405060708090a0b0c0d0e0f10"
                            "1112131415161718191a1b1c1d1e1f20"));
    const QByteArray bytes = Fuzz::Bytes(data, size);
    Fuzz::WriteFile(knownHosts, bytes);

    // Every line's fields as libcurl hands a known key over: "host type base64 [comment]".
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        for (const QByteArray& field : fields) {
            touch(SshHostKey::FromBase64(field));
        }
    }
    touch(SshHostKey::FromBlob(bytes));

    try {
        AddKnownHost(knownHosts, QStringLiteral("example.org"), 2222, key);
        QFile file(knownHosts);
        Fuzz::Expect(file.open(QIODevice::ReadOnly), "the file is there");
        QByteArray expected = bytes;
        if (!expected.isEmpty() && !expected.endsWith('\n')) {
            expected += '\n';
        }
        expected += KnownHostsLine(QStringLiteral("example.org"), 2222, key);
        Fuzz::Expect(file.readAll() == expected, "adding a host keeps the file and appends one line");
    } catch (const AppError&) {
    }
    return 0;
}
