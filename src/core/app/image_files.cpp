#include "app/image_files.h"

#include "app/paths.h"
#include "app/string_utils.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// Width of the padded form: "123" is also searched as "0000000123".
constexpr int kPaddedWidth = 10;

const QString kExtension = QStringLiteral(".jpg");
const QString kIndexedSuffix = QStringLiteral("_???.jpg");

// Both the per-call search and the index compare UTF-16 unit by unit after this
// folding, so they agree on every name.
QChar fold(QChar c)
{
    const char16_t u = c.unicode();
    // ASCII letters are lowered directly; any other unit is folded on its own by QChar, so a fold
    // never changes a string's length.
    if (u < 0x80) {
        return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + (u'a' - u'A'))) : c;
    }
    return c.toCaseFolded();
}

bool equalsFolded(QStringView a, QStringView b)
{
    // Folding keeps the length, so strings of different lengths can never match.
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

// FNV-1a over the case-folded UTF-16 units of a stem.
struct StemHash
{
    quint32 value = 2166136261u;
    void add(QChar c)
    {
        const char16_t u = fold(c).unicode();
        // Each UTF-16 unit is fed as two bytes, low byte first, into the usual 32-bit FNV-1a step.
        value = (value ^ (u & 0xFFu)) * 16777619u;
        value = (value ^ (u >> 8)) * 16777619u;
    }
};

constexpr quint32 kIndexedFlag = 0x80000000u;

// Mask matching as file searches do it: "?" one character, "*" any run, every
// other character itself without regard to case.
bool matchesMask(QStringView name, QStringView mask)
{
    qsizetype n = 0;
    qsizetype m = 0;
    qsizetype starMask = -1;
    qsizetype starName = 0;
    // On a mismatch after a "*", the star swallows one more name character and matching resumes
    // after it. "1*3.jpg" against "1233.jpg" lets the star take "", then "2", then "23", which
    // matches.
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == QLatin1Char('*')) {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == QLatin1Char('?') || fold(mask[m]) == fold(name[n]))) {
            ++m;
            ++n;
        } else if (starMask >= 0) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end of the mask match the empty rest of the name.
    while (m < mask.size() && mask[m] == QLatin1Char('*')) {
        ++m;
    }
    return m == mask.size();
}

QStringList masksFor(const QString& stockNo)
{
    const QString padded = PadLeft(stockNo, kPaddedWidth, QLatin1Char('0'));
    return {stockNo + kExtension, stockNo + kIndexedSuffix, padded + kExtension, padded + kIndexedSuffix};
}

bool matchesAny(const QString& name, const QStringList& masks)
{
    for (const QString& mask : masks) {
        if (matchesMask(name, mask)) {
            return true;
        }
    }
    return false;
}

// The files directly in folder, in the order the directory listing gives them.
// Hidden and system files count, as they do for a file search on Windows;
// folders (also through a link) do not. Read straight from the directory: a
// picture folder may hold millions of entries.
template <typename Visit> void listFiles(const QString& folder, Visit visit)
{
    // An empty folder lists nothing instead of the current directory.
    if (folder.isEmpty()) {
        return;
    }
    const QByteArray path = QFile::encodeName(resolvePathCaseInsensitive(folder));
    DIR* dir = ::opendir(path.constData());
    if (dir == nullptr) {
        return;
    }
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* fileName = entry->d_name;
        // Skips "." and "..".
        if (fileName[0] == '.' && (fileName[1] == '\0' || (fileName[1] == '.' && fileName[2] == '\0'))) {
            continue;
        }
        if (entry->d_type == DT_DIR) {
            continue;
        }
        // The type is unknown or a link, so fstatat follows it; a link to a folder is skipped,
        // while a dangling link counts as a file.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info;
            if (::fstatat(dirFd, fileName, &info, 0) == 0 && S_ISDIR(info.st_mode)) {
                continue;
            }
        }
        visit(QFile::decodeName(fileName));
    }
    ::closedir(dir);
}

QString joinNames(const QStringList& names)
{
    return names.join(QLatin1Char(';'));
}

} // namespace

QString MakeImageFileName(int stockNo, int index, bool zeroPad)
{
    // MakeImageFileName(123, 4, true) gives "0000000123_004.jpg".
    const QString number = QString::number(stockNo);
    const QString indexText = PadLeft(QString::number(index), 3, QLatin1Char('0'));
    return (zeroPad ? PadLeft(number, kPaddedWidth, QLatin1Char('0')) : number) + QLatin1Char('_') + indexText
           + kExtension;
}

QString FindImageFiles(const QString& stockNo, const QString& folder)
{
    const QStringList masks = masksFor(stockNo);
    QStringList found;
    listFiles(folder, [&](const QString& name) {
        if (matchesAny(name, masks)) {
            found.append(name);
        }
    });
    return joinNames(found);
}

bool IsBareFileName(const QString& name)
{
    // Rejects separators of both path styles, a drive colon, and the two relative directory names.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1Char(':')) && name != QLatin1String(".") && name != QLatin1String("..");
}

void TImageFileIndex::Build(const QString& folder)
{
    m_names.clear();
    // m_starts begins with one 0 and gets each name's end offset, so name i spans m_starts[i] to
    // m_starts[i+1].
    m_starts.assign(1, 0);
    m_entries.clear();
    const qsizetype extensionSize = kExtension.size();
    const qsizetype suffixSize = kIndexedSuffix.size();
    listFiles(folder, [&](const QString& fileName) {
        const auto position = quint32(m_starts.size() - 1);
        m_names += fileName;
        m_starts.push_back(quint32(m_names.size()));
        const qsizetype size = fileName.size();
        // A name not ending in ".jpg" gets no hash entry; it is still found by the wildcard scan.
        if (size < extensionSize || !equalsFolded(QStringView(fileName).right(extensionSize), kExtension)) {
            return;
        }
        // "<stem>.jpg" matches the mask "<stem>.JPG"; "<stem>_xyz.jpg" matches
        // "<stem>_???.JPG" for any three characters xyz.
        const bool indexed = size >= suffixSize && fileName[size - suffixSize] == QLatin1Char('_');
        StemHash hash;
        // For "123_004.jpg" (size 11), the hash of "123" is stored flagged at i == 3, and the hash
        // of "123_004" is stored plain after the loop.
        for (qsizetype i = 0; i < size - extensionSize; ++i) {
            if (indexed && i == size - suffixSize) {
                m_entries.push_back({hash.value, position | kIndexedFlag});
            }
            hash.add(fileName[i]);
        }
        m_entries.push_back({hash.value, position});
    });
    m_entries.shrink_to_fit();
    // Ties on the hash are ordered by position without the flag, so collect yields positions in
    // listing order.
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        return a.hash != b.hash ? a.hash < b.hash : (a.position & ~kIndexedFlag) < (b.position & ~kIndexedFlag);
    });
    m_names.squeeze();
    m_starts.shrink_to_fit();
}

QStringView TImageFileIndex::name(quint32 position) const
{
    // Requires position below the number of names.
    return QStringView(m_names).mid(m_starts[position], m_starts[position + 1] - m_starts[position]);
}

void TImageFileIndex::collect(QStringView stem, std::vector<quint32>& positions) const
{
    StemHash hash;
    for (const QChar c : stem) {
        hash.add(c);
    }
    // Distinct stems can share a hash, so each candidate is checked by its length without the tail
    // and by its folded prefix.
    auto it = std::lower_bound(
        m_entries.begin(), m_entries.end(), hash.value, [](const Entry& e, quint32 value) { return e.hash < value; });
    for (; it != m_entries.end() && it->hash == hash.value; ++it) {
        const quint32 position = it->position & ~kIndexedFlag;
        const QStringView file = name(position);
        const qsizetype tail = (it->position & kIndexedFlag) ? kIndexedSuffix.size() : kExtension.size();
        if (file.size() - tail == stem.size() && equalsFolded(file.left(stem.size()), stem)) {
            positions.push_back(position);
        }
    }
}

QString TImageFileIndex::FindImageFiles(const QString& stockNo) const
{
    QStringList found;
    if (stockNo.contains(QLatin1Char('?')) || stockNo.contains(QLatin1Char('*'))) {
        // A wildcard in the number itself: no stem to look up, match every name.
        const QStringList masks = masksFor(stockNo);
        // Linear scan over every listed name, not only pictures.
        for (quint32 position = 0; position + 1 < m_starts.size(); ++position) {
            const QString file = name(position).toString();
            if (matchesAny(file, masks)) {
                found.append(file);
            }
        }
        return joinNames(found);
    }

    // Each file is found once: being in both lists would need "0000" + text ==
    // text + "_???", which the low line rules out.
    std::vector<quint32> positions;
    collect(stockNo, positions);
    const QString padded = PadLeft(stockNo, kPaddedWidth, QLatin1Char('0'));
    // A number already ten characters long is its own padded form; looking it up twice would list
    // its files twice.
    if (padded != stockNo) {
        const auto plainCount = std::ptrdiff_t(positions.size());
        collect(padded, positions);
        // Both runs of collect are ascending, so merging them restores listing order.
        std::inplace_merge(positions.begin(), positions.begin() + plainCount, positions.end());
    }
    QString joined;
    for (const quint32 position : positions) {
        if (!joined.isEmpty()) {
            joined += QLatin1Char(';');
        }
        joined += name(position);
    }
    return joined;
}
