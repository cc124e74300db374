/*
 * Keeps a recovery copy of unsaved work as two alternating data files and a JSON index that names
 * the current one with its byte count and SHA-256 sum. Write streams the content through
 * HashingDevice into the slot the index does not name, commits it, then replaces the index and
 * records the slot in m_slot. Find reads the index back, checks the data's size and sum, and sets
 * m_slot; currentSlot rereads the index whenever m_slot is 0. Claim must take the lock beside the
 * copy first, and Remove and KeepAside reset m_slot and delete what is left.
 */
#include "app/recovery_copy.h"

#include "app/messages.h"
#include "app/paths.h"
#include "app/write_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Find treats an index whose kind or version differs from these as damaged.
constexpr int kIndexVersion = 1;
const QString kIndexKind = QStringLiteral("Portelo-Wiederherstellung");
// An index is a few hundred bytes; anything much larger is not one.
constexpr qint64 kMaxIndexSize = 64 * 1024;
// fileSum reads 1 << 20 = 1,048,576 bytes at a time, so a large copy is never held in memory
// whole.
constexpr qint64 kHashChunk = 1 << 20;

/** Hands every byte written to the file and to the checksum. */
class HashingDevice : public QIODevice
{
public:
    // It is opened write-only and unbuffered here, so each write reaches writeData at once. The
    // target must already be open and must outlive this device.
    explicit HashingDevice(QIODevice& target)
        : m_target(target)
        , m_hash(QCryptographicHash::Sha256)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    // This is the hex SHA-256 of exactly the bytes the target accepted, which is the form Find
    // compares with fileSum.
    QByteArray sum() const { return m_hash.result().toHex(); }
    qint64 written() const { return m_written; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Only the bytes the target reports as written are hashed and counted. After a short write,
    // sum() and written() therefore describe what reached the file, and the target's error text is
    // kept.
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 done = m_target.write(data, size);
        if (done > 0) {
            m_hash.addData(QByteArrayView(data, done));
            m_written += done;
        }
        if (done != size) {
            setErrorString(m_target.errorString());
        }
        return done;
    }

private:
    QIODevice& m_target;
    QCryptographicHash m_hash;
    qint64 m_written = 0;
};

// Hashes from the current position to the end. An empty read before atEnd counts as a read failure
// and gives an empty sum.
QByteArray fileSum(QFile& file)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kHashChunk);
        if (chunk.isEmpty()) {
            return {};
        }
        hash.addData(chunk);
    }
    return hash.result().toHex();
}

[[noreturn]] void cannotWrite(const QString& fileName, const QString& reason, qint64 bytes)
{
    throw WriteError(
        MessageText("msgCannotWriteInReason", QVariantList{fileName, reason}), fileName, NoRoomFor(fileName, bytes));
}

void commit(QSaveFile& file, qint64 bytes)
{
    // QSaveFile flushes the new file to disk before it takes the old name.
    if (!file.commit()) {
        cannotWrite(file.fileName(), file.errorString(), bytes);
    }
}

/** A name for a file kept aside that does not exist yet. */
QString freeName(const QString& folder, const QString& stem, const QString& extension)
{
    QString candidate = folder + stem + QLatin1Char('.') + extension;
    // Tries "stem.ext", then "stem-2.ext", "stem-3.ext" and so on, until a name is unused.
    for (int n = 2; QFileInfo::exists(candidate); ++n) {
        candidate = folder + stem + QLatin1Char('-') + QString::number(n) + QLatin1Char('.') + extension;
    }
    return candidate;
}

} // namespace

QString RecoveryFolderFor(const QString& dataFolder, const QString& programFolder, const QString& userName)
{
    const QString program = QDir::cleanPath(QDir(programFolder).absolutePath());
    // The key is the first 8 hex digits of SHA-256 over the cleaned absolute program path, a
    // newline and the user name. The same user name under two installations therefore gets two
    // folders.
    const QByteArray key = QCryptographicHash::hash((program + QLatin1Char('\n') + userName).toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(8);
    // The user's name as it is, where it is a plain file name; the key tells users apart anyway.
    QString user;
    // Keeps ASCII letters, digits, '.', '_' and '-', and turns everything else into '_'. For
    // example, "a b/c" becomes "a_b_c".
    for (const QChar c : userName) {
        user += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('_')
                        || c == QLatin1Char('-')
                    ? c
                    : QLatin1Char('_');
    }
    // An empty name, or one starting with '.', gets the prefix, so ".." becomes "benutzer.." and
    // never names a parent or hidden folder.
    if (user.isEmpty() || user.startsWith(QLatin1Char('.'))) {
        user.prepend(QStringLiteral("benutzer"));
    }
    return withSeparator(dataFolder) + QStringLiteral("Wiederherstellung/") + user + QLatin1Char('-')
           + QString::fromLatin1(key) + QLatin1Char('/');
}

RecoveryCopy::RecoveryCopy(const QString& folder, const QString& name, const QString& extension)
    : m_folder(withSeparator(folder))
    , m_name(name)
    , m_extension(extension)
{
}

RecoveryCopy::~RecoveryCopy() = default;

QString RecoveryCopy::IndexFile() const
{
    return m_folder + m_name + QStringLiteral(".json");
}

QString RecoveryCopy::DataFile(int slot) const
{
    return m_folder + m_name + QLatin1Char('-') + QString::number(slot) + QLatin1Char('.') + m_extension;
}

bool RecoveryCopy::Claim(QString* why)
{
    // A second Claim on the same object is a no-op that succeeds.
    if (m_lock) {
        return true;
    }
    QDir folder(m_folder);
    // mkpath(".") creates m_folder together with any missing parents.
    if (!folder.mkpath(QStringLiteral("."))) {
        if (why != nullptr) {
            *why = QStringLiteral("Der Ordner %1 kann nicht angelegt werden").arg(QDir::toNativeSeparators(m_folder));
        }
        return false;
    }
    // Unsaved work of one user is no business of another user of a shared data folder.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // "<name>.lock" matches none of the patterns in removeCutOffWrites, so Remove never deletes
    // the lock.
    auto lock = std::make_unique<QLockFile>(m_folder + m_name + QStringLiteral(".lock"));
    // Never stale by age: a program may run for weeks; only a lock whose process is gone is taken over.
    lock->setStaleLockTime(0);
    // tryLock(0) returns at once. LockFailedError means a live process holds the lock; any other
    // error is reported as a folder that cannot be written.
    if (!lock->tryLock(0)) {
        if (why != nullptr) {
            *why = lock->error() == QLockFile::LockFailedError
                       ? QStringLiteral("Ein anderes laufendes Portelo verwendet %1").arg(m_name)
                       : QStringLiteral("In %1 kann nicht geschrieben werden").arg(QDir::toNativeSeparators(m_folder));
        }
        return false;
    }
    // The lock is held until this object is destroyed.
    m_lock = std::move(lock);
    return true;
}

int RecoveryCopy::currentSlot() const
{
    if (m_slot != 0) {
        return m_slot;
    }
    QFile index(IndexFile());
    // Returns 0 for a missing, oversized or unparsable index, or for a "data" entry naming neither
    // slot. Kind, version and sum are not checked here.
    if (!index.open(QIODevice::ReadOnly) || index.size() > kMaxIndexSize) {
        return 0;
    }
    const QString data = QJsonDocument::fromJson(index.readAll()).object().value(QStringLiteral("data")).toString();
    for (int slot : {1, 2}) {
        if (data == QFileInfo(DataFile(slot)).fileName()) {
            return slot;
        }
    }
    return 0;
}

void RecoveryCopy::Write(const std::function<void(QIODevice&)>& content, const RecoveryCopyInfo& info)
{
    // Slot 1 in the index gives slot 2; slot 2 or no index gives slot 1. The file the index names
    // is therefore never the one overwritten.
    const int slot = currentSlot() == 1 ? 2 : 1;
    const QString dataFile = DataFile(slot);
    QSaveFile data(dataFile);
    if (!data.open(QIODevice::WriteOnly)) {
        cannotWrite(dataFile, data.errorString(), 1);
    }
    HashingDevice hashing(data);
    content(hashing);
    // The data file's own error state is checked as well, because content may ignore failures it
    // got from the hashing device.
    if (data.error() != QFileDevice::NoError) {
        cannotWrite(dataFile, data.errorString(), hashing.written());
    }
    // The data is committed before the index. A stop between the two leaves the old index naming
    // the old, whole slot, and the new file stays unnamed.
    commit(data, hashing.written());

    QJsonObject index;
    index.insert(QStringLiteral("kind"), kIndexKind);
    index.insert(QStringLiteral("version"), kIndexVersion);
    index.insert(QStringLiteral("data"), QFileInfo(dataFile).fileName());
    index.insert(QStringLiteral("bytes"), hashing.written());
    index.insert(QStringLiteral("sha256"), QString::fromLatin1(hashing.sum()));
    index.insert(QStringLiteral("items"), info.items);
    // The time is stored in UTC with milliseconds; Find turns it back into local time.
    index.insert(QStringLiteral("changed"), info.changed.toUTC().toString(Qt::ISODateWithMs));
    index.insert(QStringLiteral("belongsTo"), info.belongsTo);
    const QByteArray indexBytes = QJsonDocument(index).toJson();
    QSaveFile indexFile(IndexFile());
    if (!indexFile.open(QIODevice::WriteOnly) || indexFile.write(indexBytes) != indexBytes.size()) {
        cannotWrite(IndexFile(), indexFile.errorString(), indexBytes.size());
    }
    commit(indexFile, indexBytes.size());
    // m_slot changes only after both commits. After a throw, the next Write targets the same
    // unnamed slot again.
    m_slot = slot;
}

RecoveryCopy::Found RecoveryCopy::Find()
{
    Found found;
    // Cleared so that a Find that fails leaves currentSlot to reread the index.
    m_slot = 0;
    QFile index(IndexFile());
    if (!index.exists()) {
        // A data file without an index was never completed as a copy.
        Remove();
        return found;
    }
    // Marks the result Unreadable with the reason and returns a copy of it.
    auto unreadable = [&found](const QString& fault) {
        found.state = State::Unreadable;
        found.fault = fault;
        return found;
    };
    if (!index.open(QIODevice::ReadOnly)) {
        return unreadable(index.errorString());
    }
    if (index.size() > kMaxIndexSize) {
        return unreadable(MessageText("msgRecoveryIndexTooLarge"));
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(index.readAll(), &parseError);
    const QJsonObject object = document.object();
    // The object is empty when parsing failed, so kind and version are only trusted when there was
    // no parse error.
    if (parseError.error != QJsonParseError::NoError || object.value(QStringLiteral("kind")).toString() != kIndexKind
        || object.value(QStringLiteral("version")).toInt() != kIndexVersion) {
        return unreadable(MessageText("msgRecoveryIndexDamaged"));
    }
    const QString data = object.value(QStringLiteral("data")).toString();
    int slot = 0;
    for (int s : {1, 2}) {
        if (data == QFileInfo(DataFile(s)).fileName()) {
            slot = s;
        }
    }
    if (slot == 0) {
        return unreadable(MessageText("msgRecoveryIndexDamaged"));
    }
    found.dataFile = DataFile(slot);
    QFile content(found.dataFile);
    // An index whose data file is gone is what an interrupted Remove leaves, because Remove
    // deletes the index last.
    if (!content.exists()) {
        // Removal was interrupted after the data went: nothing is left to offer.
        Remove();
        found.dataFile.clear();
        return found;
    }
    if (!content.open(QIODevice::ReadOnly)) {
        return unreadable(content.errorString());
    }
    // toInteger(-1) makes a missing "bytes" entry fail, since a file size is never negative. The
    // size is compared first, so a file of the wrong length is never hashed.
    const qint64 bytes = object.value(QStringLiteral("bytes")).toInteger(-1);
    if (content.size() != bytes
        || fileSum(content) != object.value(QStringLiteral("sha256")).toString().toLatin1()) {
        return unreadable(MessageText("msgRecoveryDataDamaged"));
    }
    // Whatever a write cut off by the end of the program left beside it.
    removeCutOffWrites();
    found.state = State::Present;
    found.info.items = object.value(QStringLiteral("items")).toInteger();
    found.info.changed =
        QDateTime::fromString(object.value(QStringLiteral("changed")).toString(), Qt::ISODateWithMs).toLocalTime();
    found.info.belongsTo = object.value(QStringLiteral("belongsTo")).toString();
    m_slot = slot;
    return found;
}

QString RecoveryCopy::KeepAside()
{
    // Gives a stem such as "<name>-unlesbar-20261214-204615", with seconds resolution.
    const QString stem =
        m_name + QStringLiteral("-unlesbar-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept;
    int slot = currentSlot();
    if (slot == 0) {
        // No index to say which: the newer data file is the one that was being read.
        const QFileInfo one(DataFile(1));
        const QFileInfo two(DataFile(2));
        // Both files, slot 2 newer: 2. Only slot 1: 1. Neither: 0, and nothing is renamed.
        slot = two.exists() && (!one.exists() || two.lastModified() > one.lastModified()) ? 2 : (one.exists() ? 1 : 0);
    }
    if (slot != 0 && QFileInfo::exists(DataFile(slot))) {
        kept = freeName(m_folder, stem, m_extension);
        if (!QFile::rename(DataFile(slot), kept)) {
            // When the rename fails, Remove is skipped, so nothing of the copy is deleted.
            return DataFile(slot); // left where it is, and not removed below
        }
    }
    if (QFileInfo::exists(IndexFile())) {
        const QString keptIndex = freeName(m_folder, stem, QStringLiteral("json"));
        // The index path is returned only when no data file was moved.
        if (QFile::rename(IndexFile(), keptIndex) && kept.isEmpty()) {
            kept = keptIndex;
        }
    }
    // The kept names contain "-unlesbar-", so the patterns of removeCutOffWrites do not match
    // them.
    Remove();
    return kept;
}

void RecoveryCopy::Remove()
{
    // Order matters: data files first and the index last. An interrupted Remove then leaves at
    // most an index without data, which Find clears.
    m_slot = 0;
    for (int slot : {1, 2}) {
        QFile::remove(DataFile(slot));
    }
    removeCutOffWrites();
    QFile::remove(IndexFile());
}

void RecoveryCopy::removeCutOffWrites() const
{
    const QDir folder(m_folder);
    const QStringList leftovers =
        folder.entryList({m_name + QStringLiteral("-?.") + m_extension + QStringLiteral(".*"),
                          m_name + QStringLiteral(".json.*"),
                          QLatin1Char('.') + m_name + QStringLiteral("*")},
                         QDir::Files | QDir::Hidden);
    for (const QString& leftover : leftovers) {
        QFile::remove(m_folder + leftover);
    }
}

bool RecoveryCopy::Exists() const
{
    // True even for a lone data file with no index.
    return QFileInfo::exists(IndexFile()) || QFileInfo::exists(DataFile(1)) || QFileInfo::exists(DataFile(2));
}
