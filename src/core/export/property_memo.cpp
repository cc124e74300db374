#include "export/property_memo.h"

#include <QStringList>

#include <utility>

namespace {

constexpr QChar kEntrySep = u'#';
constexpr QChar kFieldSep = u'|';

bool isTrimmed(QChar c)
{
    return c.unicode() <= 0x20;
}

// The token rules: the empty text has no tokens, otherwise k separators give
// k + 1 tokens (QString::split alone would give one empty token for "").
QStringList tokens(const QString& text, QChar sep)
{
    return text.isEmpty() ? QStringList() : text.split(sep);
}

QString field(const QStringList& fields, int index)
{
    return index < fields.size() ? trimText(fields.at(index)) : QString();
}

} // namespace

QString trimText(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin))) {
        ++begin;
    }
    while (end > begin && isTrimmed(text.at(end - 1))) {
        --end;
    }
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

QList<PartProperty> ParsePartProperties(const QString& memo)
{
    // The writers read a record's properties several times (each feature, the
    // descriptions): the last memo's entries are kept per thread, and the
    // list is shared, not copied.
    thread_local QString lastMemo;
    thread_local QList<PartProperty> lastEntries;
    if (memo == lastMemo && !memo.isNull()) {
        return lastEntries;
    }
    QList<PartProperty> entries;
    for (const QString& entry : tokens(memo, kEntrySep)) {
        const QStringList fields = tokens(entry, kFieldSep);
        entries.append(PartProperty{field(fields, 0), field(fields, 1), field(fields, 2)});
    }
    lastMemo = memo;
    lastEntries = entries;
    return entries;
}

QList<CarProperty> ParseCarProperties(const QString& memo)
{
    QList<CarProperty> entries;
    for (const QString& entry : tokens(memo, kEntrySep)) {
        const QStringList fields = tokens(entry, kFieldSep);
        entries.append(CarProperty{field(fields, 0), field(fields, 1)});
    }
    return entries;
}

namespace {

// The damaged ids met on this thread since they were last taken: the writers
// meet them while they write a record, the run reports them afterwards.
thread_local QStringList t_damagedIds;

bool damaged(const PartProperty& property, bool* ok)
{
    static_cast<void>(property.idText.toInt(ok, 10));
    if (*ok || property.idText.isEmpty()) {
        return false;
    }
    if (!t_damagedIds.contains(property.idText)) {
        t_damagedIds.append(property.idText);
    }
    return true;
}

} // namespace

int PropertyId(const PartProperty& property)
{
    bool ok = false;
    const int id = property.idText.toInt(&ok, 10);
    if (!ok) {
        damaged(property, &ok);
    }
    return ok ? id : -1;
}

bool HasDamagedId(const PartProperty& property)
{
    bool ok = false;
    return damaged(property, &ok);
}

QStringList TakeDamagedPropertyIds()
{
    return std::exchange(t_damagedIds, QStringList());
}
