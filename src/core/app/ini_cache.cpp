#include "app/ini_cache.h"

#include "app/file_stamp.h"
#include "app/ini_syntax.h"
#include "app/text_lines.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// A program reads a handful of settings files (its settings, the message
// file, a format's own files); a few more are kept, and no more, so that a
// program reading many files does not grow without end.
constexpr std::size_t kCachedFiles = 16;

class IniCache
{
public:
    std::shared_ptr<const ParsedIni> find(const QString& path, const FileStamp& stamp)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = position(path);
        if (it == m_entries.end() || it->stamp != stamp) {
            return nullptr;
        }
        // Most recently used first.
        std::rotate(m_entries.begin(), it, it + 1);
        return m_entries.front().data;
    }

    void store(const QString& path, const FileStamp& stamp, std::shared_ptr<const ParsedIni> data)
    {
        std::shared_ptr<const ParsedIni> dropped; // freed after the lock is released
        const std::lock_guard lock(m_mutex);
        const auto it = position(path);
        if (it != m_entries.end()) {
            dropped = std::move(it->data);
            m_entries.erase(it);
        }
        m_entries.insert(m_entries.begin(), Entry{path, stamp, std::move(data)});
        if (m_entries.size() > kCachedFiles) {
            dropped = std::move(m_entries.back().data);
            m_entries.pop_back();
        }
    }

    void forget(const QString& path)
    {
        std::shared_ptr<const ParsedIni> dropped; // freed after the lock is released
        const std::lock_guard lock(m_mutex);
        const auto it = position(path);
        if (it != m_entries.end()) {
            dropped = std::move(it->data);
            m_entries.erase(it);
        }
    }

private:
    struct Entry
    {
        QString path;
        FileStamp stamp;
        std::shared_ptr<const ParsedIni> data;
    };

    std::vector<Entry>::iterator position(const QString& path)
    {
        return std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.path == path; });
    }

    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

IniCache& cache()
{
    static IniCache instance;
    return instance;
}

// The form in which names are compared: QString's case-insensitive
// comparison folds each character the same way.
QString foldName(const QString& name)
{
    return name.toCaseFolded();
}

QString cacheKey(const QString& fileName)
{
    return QFileInfo(fileName).absoluteFilePath();
}

} // namespace

ParsedIni::ParsedIni(QByteArray data)
    : m_data(std::move(data))
{
    const QByteArrayView content = SkipByteOrderMark(m_data);
    // Where the body of each first section of a name begins; it ends at the
    // next header of any name. Entries before the first header and in a
    // repeated section are never read.
    std::vector<const char*> bodyStarts;
    std::vector<const char*> bodyEnds;
    bool inFirst = false;
    for (const TextLine& line : SplitTextLines(content)) {
        if (!IniSyntax::isSection(line.text)) {
            continue;
        }
        if (inFirst) {
            bodyEnds.push_back(line.text.data());
        }
        const QString name = IniSyntax::sectionName(line.text);
        const QString folded = foldName(name);
        inFirst = !m_sectionIndex.contains(folded);
        if (inFirst) {
            m_sectionIndex.insert(folded, m_sectionNames.size());
            m_sectionNames.append(name);
            bodyStarts.push_back(line.ending.data() + line.ending.size());
        }
    }
    if (inFirst) {
        bodyEnds.push_back(content.data() + content.size());
    }
    m_sections.reserve(bodyStarts.size());
    for (std::size_t i = 0; i < bodyStarts.size(); ++i) {
        m_sections.push_back(std::make_unique<Section>(QByteArrayView(bodyStarts[i], bodyEnds[i])));
    }
}

const ParsedIni::Section* ParsedIni::find(const QString& section) const
{
    const auto it = m_sectionIndex.constFind(foldName(section));
    return it == m_sectionIndex.cend() ? nullptr : m_sections[std::size_t(*it)].get();
}

const ParsedIni::Entries* ParsedIni::SectionEntries(const QString& section) const
{
    const Section* s = find(section);
    return s != nullptr ? &s->entries() : nullptr;
}

const QString* ParsedIni::Value(const QString& section, const QString& key) const
{
    const Section* s = find(section);
    return s != nullptr ? s->value(foldName(key)) : nullptr;
}

const ParsedIni::Entries& ParsedIni::Section::entries() const
{
    std::call_once(m_parsed, [this] { parse(); });
    return m_entries;
}

const QString* ParsedIni::Section::value(const QString& foldedKey) const
{
    const Entries& all = entries();
    const auto it = m_keyIndex.constFind(foldedKey);
    return it == m_keyIndex.cend() ? nullptr : &all[*it].second;
}

void ParsedIni::Section::parse() const
{
    for (const TextLine& line : SplitTextLines(m_body)) {
        QString key;
        QString value;
        if (IniSyntax::splitEntry(line.text, key, value)) {
            QString folded = foldName(key);
            if (!m_keyIndex.contains(folded)) {
                m_keyIndex.insert(std::move(folded), m_entries.size());
                m_entries.append({std::move(key), IniSyntax::unquote(std::move(value))});
            }
        }
    }
}

std::shared_ptr<const ParsedIni> LoadParsedIni(const QString& fileName)
{
    const QString path = cacheKey(fileName);
    // The clock is read before the stamp, and the stamp before the content:
    // content that changes after the stamp was taken is stored under the
    // older stamp and read again at the next call.
    const qint64 now = FileClockNowNs();
    const std::optional<FileStamp> stamp = ReadFileStamp(path);
    if (stamp) {
        if (std::shared_ptr<const ParsedIni> cached = cache().find(path, *stamp)) {
            return cached;
        }
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        cache().forget(path);
        return std::make_shared<const ParsedIni>();
    }
    auto parsed = std::make_shared<const ParsedIni>(file.readAll());
    // A file that is not a plain file, that could not be read to its end, or
    // whose last change is so recent that the next one might leave the stamp
    // as it is, is read again next time.
    if (stamp && file.error() == QFileDevice::NoError && !MayChangeUnseen(*stamp, now)) {
        cache().store(path, *stamp, parsed);
    } else {
        cache().forget(path);
    }
    return parsed;
}

void ForgetParsedIni(const QString& fileName)
{
    cache().forget(cacheKey(fileName));
}
