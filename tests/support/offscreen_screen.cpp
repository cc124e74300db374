/*
 * Checks a "WIDTHxHEIGHT@PERCENT" description, turns it into one screen for the offscreen
 * platform, writes that as a JSON configuration file into the given folder and points
 * QT_QPA_PLATFORM at the file; a rejected description or a failed write sets error and leaves the
 * environment as it was.
 */
#include "offscreen_screen.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

bool UseOffscreenScreen(const QString& description, const QString& folder, QString* error)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)@(\\d+)$"));
    const QRegularExpressionMatch m = pattern.match(description);
    // A description that does not match captures nothing, and digits too large for an int also
    // convert to 0, so both fail the range check below.
    const int width = m.captured(1).toInt();
    const int height = m.captured(2).toInt();
    const int percent = m.captured(3).toInt();
    if (!m.hasMatch() || width < 320 || height < 240 || percent < 100 || percent > 400) {
        *error = QStringLiteral("Bildschirm \"%1\" ist nicht BREITExHÖHE@PROZENT").arg(description);
        return false;
    }
    // 1366x768@125: task bar 50, usable height 718, logicalDpi 120.
    const int taskBar = 40 * percent / 100;
    const QJsonObject screen{
        {QStringLiteral("name"), QStringLiteral("Bildschirm")},
        {QStringLiteral("x"), 0},
        {QStringLiteral("y"), 0},
        {QStringLiteral("width"), width},
        {QStringLiteral("height"), height - taskBar},
        {QStringLiteral("logicalDpi"), 96 * percent / 100.0},
        {QStringLiteral("logicalBaseDpi"), 96},
        {QStringLiteral("dpr"), 1},
    };
    const QJsonObject config{
        {QStringLiteral("synchronousWindowSystemEvents"), false},
        {QStringLiteral("windowFrameMargins"), true},
        {QStringLiteral("screens"), QJsonArray{screen}},
    };
    const QString file = QDir(folder).filePath(QStringLiteral("screen.json"));
    QFile out(file);
    const QByteArray json = QJsonDocument(config).toJson();
    if (!out.open(QIODevice::WriteOnly) || out.write(json) != json.size()) {
        *error = out.errorString();
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file));
    return true;
}
