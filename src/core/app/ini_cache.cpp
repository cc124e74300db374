#include "app/ini_cache.h"

#include "app/file_stamp.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// A program reads a handful of settings files (settings, messages, the
// format's templates); a few more are kept so that none is parsed twice in a
// row, and no more, so reading many files does not grow memory without end.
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
        const std::lock_guard lock(m_mutex);
        const auto it = position(path);
        if (it != m_entries.end()) {
            m_entries.erase(it);
        }
        m_entries.insert(m_entries.begin(), Entry{path, stamp, std::move(data)});
        if (m_entries.size() > kCachedFiles) {
            m_entries.pop_back();
        }
    }

    void forget(const QString& path)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = position(path);
        if (it != m_entries.end()) {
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

QString cacheKey(const QString& fileName)
{
    return QFileInfo(fileName).absoluteFilePath();
}

} // namespace

const ParsedIni::Section* ParsedIni::find(const QString& name) const
{
    const auto it = sectionIndex.constFind(FoldIniName(name));
    return it == sectionIndex.cend() ? nullptr : &sections[*it];
}

const QString* ParsedIni::value(const QString& section, const QString& key) const
{
    const Section* s = find(section);
    if (s == nullptr) {
        return nullptr;
    }
    const auto it = s->keyIndex.constFind(FoldIniName(key));
    return it == s->keyIndex.cend() ? nullptr : &s->entries[*it].second;
}

QString FoldIniName(const QString& name)
{
    return name.toCaseFolded();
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
    const QByteArray data = file.readAll();
    auto parsed = std::make_shared<const ParsedIni>(ParseIni(data));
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
