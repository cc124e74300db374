#include "app/version_info.h"

#include "app/messages.h"

#include <QStringList>

// The build gives these (src/CMakeLists.txt); a build without them still compiles.
#ifndef PORTELO_VERSION
#define PORTELO_VERSION ""
#endif
#ifndef PORTELO_COMPANY
#define PORTELO_COMPANY ""
#endif
#ifndef PORTELO_COPYRIGHT_HOLDER
#define PORTELO_COPYRIGHT_HOLDER ""
#endif
#ifndef PORTELO_FIRST_YEAR
#define PORTELO_FIRST_YEAR 0
#endif
#ifndef PORTELO_PRODUCT_NAME
#define PORTELO_PRODUCT_NAME ""
#endif

const QStringList& TzdVersionInfo::ValueNames()
{
    // A function-local static, built once on first use and shared by every caller.
    static const QStringList names = {QStringLiteral("CompanyName"),
                                      QStringLiteral("FileDescription"),
                                      QStringLiteral("FileVersion"),
                                      QStringLiteral("InternalName"),
                                      QStringLiteral("LegalCopyright"),
                                      QStringLiteral("LegalTradeMarks"),
                                      QStringLiteral("OriginalFilename"),
                                      QStringLiteral("ProductName"),
                                      QStringLiteral("ProductVersion"),
                                      QStringLiteral("Comments")};
    return names;
}

TzdVersionInfo::TzdVersionInfo()
    : TzdVersionInfo(BuiltInValues(), BuiltInFirstYear())
{
}

TzdVersionInfo::TzdVersionInfo(const QMap<QString, QString>& values, int firstYear)
    : m_firstYear(firstYear)
{
    // Only the ten names count, and an empty value is as good as none.
    for (const QString& name : ValueNames()) {
        const QString v = values.value(name);
        if (!v.isEmpty()) {
            // Names outside the ten are dropped here, even when the map holds them.
            m_values.insert(name, v);
        }
    }
}

QMap<QString, QString> TzdVersionInfo::BuiltInValues()
{
    QMap<QString, QString> v;
    v.insert(QStringLiteral("CompanyName"), QStringLiteral(PORTELO_COMPANY));
    v.insert(QStringLiteral("FileVersion"), QStringLiteral(PORTELO_VERSION));
    v.insert(QStringLiteral("ProductVersion"), QStringLiteral(PORTELO_VERSION));
    v.insert(QStringLiteral("ProductName"), QStringLiteral(PORTELO_PRODUCT_NAME));
    v.insert(QStringLiteral("FileDescription"), QStringLiteral(PORTELO_PRODUCT_NAME));
    v.insert(QStringLiteral("LegalCopyright"), QStringLiteral(PORTELO_COPYRIGHT_HOLDER));
    // InternalName and OriginalFilename are fixed, and LegalTradeMarks and Comments are never set,
    // so the built-in information always reports the last two as not available.
    v.insert(QStringLiteral("InternalName"), QStringLiteral("portelo"));
#ifdef Q_OS_WIN
    v.insert(QStringLiteral("OriginalFilename"), QStringLiteral("portelo.exe"));
#else
    v.insert(QStringLiteral("OriginalFilename"), QStringLiteral("portelo"));
#endif
    return v;
}

int TzdVersionInfo::BuiltInFirstYear()
{
    return PORTELO_FIRST_YEAR;
}

QString VersionInfoNotAvailable()
{
    return MessageText("lblInfoNotAvailable");
}

QString TzdVersionInfo::value(const QString& name) const
{
    const auto found = m_values.constFind(name);
    // An unknown name gives the same not-available text as a missing one.
    return found != m_values.cend() ? *found : VersionInfoNotAvailable();
}

QString CopyrightLine(int firstYear, const QString& holder, const QDate& today)
{
    const int current = today.year();
    // A first year of 0 or below falls back to the current year, which gives a single year.
    const int first = firstYear > 0 ? firstYear : current;
    // A first year below the current one gives the range "first–current"; an equal or later first
    // year is shown alone.
    const QString years = current > first ? QStringLiteral("%1–%2").arg(first).arg(current) : QString::number(first);
    return QStringLiteral("© %1 %2").arg(years, holder);
}
