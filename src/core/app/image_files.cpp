#include "app/image_files.h"

#include "app/paths.h"
#include "app/string_utils.h"

#include <QDirIterator>
#include <QFileInfo>

namespace {

constexpr int kPaddedWidth = 10;

const QString kExtension = QStringLiteral(".jpg");
const QString kIndexedSuffix = QStringLiteral("_???.jpg");

// Both the per-call search and the index compare UTF-16 unit by unit after this
// folding, so they agree on every name.
QChar fold(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80) {
        return (u >= u'A' && u <= u'Z') ? QChar(char16_t(u + (u'a' - u'A'))) : c;
    }
    return c.toCaseFolded();
}

QString foldText(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        c = fold(c);
    }
    return out;
}

// Mask matching as file searches do it: "?" one character, "*" any run, every
// other character itself without regard to case.
bool matchesMask(QStringView name, QStringView mask)
{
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
// Hidden and system files count, as they do for a file search on Windows.
template <typename Visit> void listFiles(const QString& folder, Visit visit)
{
    if (folder.isEmpty()) {
        return;
    }
    const QString resolved = resolvePathCaseInsensitive(folder);
    if (!QFileInfo(resolved).isDir()) {
        return;
    }
    QDirIterator it(resolved, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        visit(it.fileName());
    }
}

QString joinNames(const QStringList& names)
{
    return names.join(QLatin1Char(';'));
}

} // namespace

QString MakeImageFileName(int stockNo, int index, bool zeroPad)
{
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
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1Char(':')) && name != QLatin1String(".") && name != QLatin1String("..");
}

void TImageFileIndex::Build(const QString& folder)
{
    m_names.clear();
    m_byStem.clear();
    const qsizetype extensionSize = kExtension.size();
    const qsizetype suffixSize = kIndexedSuffix.size();
    listFiles(folder, [&](const QString& name) {
        const int position = int(m_names.size());
        m_names.append(name);
        const QString folded = foldText(name);
        if (!folded.endsWith(kExtension)) {
            return;
        }
        // "<stem>.jpg" matches the mask "<stem>.JPG".
        m_byStem[folded.chopped(extensionSize)].push_back(position);
        // "<stem>_xyz.jpg" matches "<stem>_???.JPG" for any three characters xyz.
        if (folded.size() >= suffixSize && folded[folded.size() - suffixSize] == QLatin1Char('_')) {
            m_byStem[folded.chopped(suffixSize)].push_back(position);
        }
    });
}

const TImageFileIndex::Positions* TImageFileIndex::candidates(const QString& stem) const
{
    const auto it = m_byStem.constFind(foldText(stem));
    return it == m_byStem.constEnd() ? nullptr : &it.value();
}

QString TImageFileIndex::FindImageFiles(const QString& stockNo) const
{
    if (stockNo.contains(QLatin1Char('?')) || stockNo.contains(QLatin1Char('*'))) {
        // A wildcard in the number itself: no stem to look up, match every name.
        const QStringList masks = masksFor(stockNo);
        QStringList found;
        for (const QString& name : m_names) {
            if (matchesAny(name, masks)) {
                found.append(name);
            }
        }
        return joinNames(found);
    }

    const Positions empty;
    const Positions* plain = candidates(stockNo);
    const QString padded = PadLeft(stockNo, kPaddedWidth, QLatin1Char('0'));
    const Positions* padList = padded == stockNo ? nullptr : candidates(padded);
    const Positions& a = plain ? *plain : empty;
    const Positions& b = padList ? *padList : empty;

    // Merge by directory position so the order is the listing's. No file sits
    // in both lists: that would need "0000" + text == text + "_???", which the
    // low line rules out, so each file is taken once.
    QStringList found;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        if (j == b.size() || (i < a.size() && a[i] < b[j])) {
            found.append(m_names[a[i++]]);
        } else {
            found.append(m_names[b[j++]]);
        }
    }
    return joinNames(found);
}
