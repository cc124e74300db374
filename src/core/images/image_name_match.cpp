/*
 * Holds the name rules shared by the picture search and the picture index. These are case folding
 * unit by unit, the ".jpg" test, file-search mask matching with "?" and "*", the four masks of a
 * stock number, and a raw directory listing. listFiles feeds names to either the mask test or the
 * stem hashing, so both use the same folding.
 */
#include "images/image_name_match.h"

#include "app/paths.h"
#include "app/string_utils.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

namespace imagematch {

// ASCII letters are lowered directly. Other UTF-16 units use Qt's case folding one unit at a time.
QChar fold(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) {
        return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + (u'a' - u'A'))) : c;
    }
    return c.toCaseFolded();
}

bool equalsFolded(QStringView a, QStringView b)
{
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

bool hasPictureExtension(QStringView name)
{
    return name.size() >= kExtensionSize && equalsFolded(name.right(kExtensionSize), u".jpg");
}

namespace {

// Mask matching as file searches do it: "?" one character, "*" any run, every
// other character itself without regard to case.
bool matchesMask(QStringView name, QStringView mask)
{
    // The match is greedy with backtracking. starMask remembers the last "*" and starName where it
    // began. On a mismatch the star takes one more name character and matching resumes after it.
    qsizetype n = 0;
    qsizetype m = 0;
    qsizetype starMask = -1;
    qsizetype starName = 0;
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
    // Trailing stars match an empty rest.
    while (m < mask.size() && mask[m] == QLatin1Char('*')) {
        ++m;
    }
    return m == mask.size();
}

} // namespace

QStringList masksFor(const QString& stockNo)
{
    // The number is padded with leading zeros to ten places. For example, "123" becomes
    // "0000000123".
    const QString padded = PadLeft(stockNo, kPaddedWidth, QLatin1Char('0'));
    const QString extension = QStringLiteral(".jpg");
    const QString suffix = QStringLiteral("_???.jpg");
    return {stockNo + extension, stockNo + suffix, padded + extension, padded + suffix};
}

bool matchesAny(QStringView name, const QStringList& masks)
{
    for (const QString& mask : masks) {
        if (matchesMask(name, mask)) {
            return true;
        }
    }
    return false;
}

void listFiles(const QString& folder, const std::function<void(const QString&)>& visit)
{
    if (folder.isEmpty()) {
        return;
    }
    // Read straight from the directory: a picture folder may hold millions of entries.
    const QByteArray path = QFile::encodeName(resolvePathCaseInsensitive(folder));
    DIR* dir = ::opendir(path.constData());
    if (dir == nullptr) {
        return;
    }
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* fileName = entry->d_name;
        // The "." and ".." entries are skipped.
        if (fileName[0] == '.' && (fileName[1] == '\0' || (fileName[1] == '.' && fileName[2] == '\0'))) {
            continue;
        }
        if (entry->d_type == DT_DIR) {
            continue;
        }
        // Links and filesystems reporting DT_UNKNOWN need fstatat, which follows links. A failed
        // stat counts the entry as a file.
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

} // namespace imagematch
