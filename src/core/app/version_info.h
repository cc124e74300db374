#pragma once

#include <QDate>
#include <QMap>
#include <QString>

/** The text of a version value that the program file does not carry, from the message file. */
QString VersionInfoNotAvailable();

/**
 * The version information of the running program. The build compiles it in
 * (CMake project version, company and copyright holder as build settings), in
 * place of a version resource read from the program file; a Windows build
 * carries the same values in its resource too.
 *
 * Every property is VersionInfoNotAvailable() unless the information holds a
 * value of that name. LegalCopyright is the copyright holder alone: the About
 * box adds the years (CopyrightLine), so the line follows the calendar.
 */
class TzdVersionInfo
{
public:
    /** The names of the ten values, in the order of the version resource. */
    static const QStringList& ValueNames();

    /** The information the build compiled into this program. */
    TzdVersionInfo();
    /** Information from the given values (name → text) and the first copyright year (0: unknown). */
    explicit TzdVersionInfo(const QMap<QString, QString>& values, int firstYear = 0);

    /** The values compiled into the program by the build. */
    static QMap<QString, QString> BuiltInValues();
    static int BuiltInFirstYear();

    QString CompanyName() const { return value(QStringLiteral("CompanyName")); }
    QString FileDescription() const { return value(QStringLiteral("FileDescription")); }
    QString FileVersion() const { return value(QStringLiteral("FileVersion")); }
    QString InternalName() const { return value(QStringLiteral("InternalName")); }
    QString LegalCopyright() const { return value(QStringLiteral("LegalCopyright")); }
    QString LegalTradeMarks() const { return value(QStringLiteral("LegalTradeMarks")); }
    QString OriginalFilename() const { return value(QStringLiteral("OriginalFilename")); }
    QString ProductName() const { return value(QStringLiteral("ProductName")); }
    QString ProductVersion() const { return value(QStringLiteral("ProductVersion")); }
    QString Comments() const { return value(QStringLiteral("Comments")); }
    /** The year the copyright starts; 0 when the information has none. */
    int FirstYear() const { return m_firstYear; }

    /** A value by its name; VersionInfoNotAvailable() when absent. */
    QString value(const QString& name) const;

private:
    QMap<QString, QString> m_values;
    int m_firstYear = 0;
};

/**
 * The About box's copyright line: "© <first year>–<current year> <holder>",
 * or "© <year> <holder>" when the first year is the current one, unknown (0)
 * or later than today (a clock set back). today decides the current year, so
 * the line changes at the turn of the year without any setting.
 */
QString CopyrightLine(int firstYear, const QString& holder, const QDate& today);
