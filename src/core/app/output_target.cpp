#include "app/output_target.h"

#include "app/messages.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// As many links as the system follows before it gives up on a name.
constexpr int kMaxLinks = 40;

/** The file a chain of links ends in when that file does not exist yet. */
QString finalLinkTarget(const QString& path)
{
    QString current = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        const QFileInfo link(current);
        if (!link.isSymbolicLink()) {
            break;
        }
        current = QDir::cleanPath(link.symLinkTarget());
    }
    return current;
}

} // namespace

QString OutputTarget::refusal() const
{
    switch (kind) {
    case Directory:
        return MessageText("msgTargetIsFolder", name);
    case Unsupported:
        return reason.isEmpty() ? MessageText("msgTargetNotRegular", name)
                                : MessageText("msgTargetNotWritable", QVariantList{name, reason});
    default:
        return {};
    }
}

OutputTarget resolveOutputTarget(const QString& fileName)
{
    OutputTarget target;
    target.name = fileName;
    const QFileInfo info(fileName);
    target.path = info.absoluteFilePath();

    // The system follows the links here as opening the name would, including
    // the ones that only the system can resolve (/dev/stdout → /proc/self/fd/1
    // → a pipe).
    std::error_code error;
    const fs::path native = info.filesystemAbsoluteFilePath();
    const fs::file_status status = fs::status(native, error);
    switch (status.type()) {
    case fs::file_type::regular: {
        target.kind = OutputTarget::File;
        const fs::path real = fs::canonical(native, error);
        if (!error) {
            target.path = QFileInfo(real).absoluteFilePath();
        }
        break;
    }
    case fs::file_type::not_found:
        // Nothing there, or a link to a file not made yet: that file is created.
        target.kind = OutputTarget::NewFile;
        target.path = finalLinkTarget(target.path);
        break;
    case fs::file_type::directory:
        target.kind = OutputTarget::Directory;
        break;
    case fs::file_type::character:
    case fs::file_type::fifo:
        target.kind = OutputTarget::Device;
        break;
    case fs::file_type::none:
        // The name could not be looked up (a loop of links, a folder without access).
        target.kind = OutputTarget::Unsupported;
        target.reason = QString::fromLocal8Bit(error.message());
        break;
    default:
        target.kind = OutputTarget::Unsupported;
        break;
    }
    return target;
}
