#pragma once

#include <QString>
#include <QTemporaryDir>

/**
 * A tiny file system of its own (tmpfs) in a temporary folder, to fill up
 * for real: writes there fail as on a full disk. Mounting needs root, as
 * the tests have here and in CI; elsewhere valid() is false and reason()
 * says why, for QSKIP. Unmounted when it goes.
 */
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool valid() const { return m_mounted; }
    const QString& reason() const { return m_reason; }
    /** The mounted folder, with a trailing "/". */
    QString path() const { return m_dir.path() + QLatin1Char('/'); }
    /** Takes every byte still free with a file of that name; false when the disk did not fill. */
    bool fill(const QString& name = QStringLiteral("fuellung.bin")) const;

private:
    QTemporaryDir m_dir;
    QString m_reason;
    bool m_mounted = false;
};

#define SKIP_WITHOUT_SMALL_DISK(disk)                                                                                  \
    do {                                                                                                               \
        if (!(disk).valid()) {                                                                                         \
            QSKIP(qPrintable((disk).reason()));                                                                        \
        }                                                                                                              \
    } while (false)
