#include "transfer/ftp_texts.h"

#include "app/format.h"

#include <cfenv>
#include <cmath>
#include <limits>

qint64 FtpRemainingSeconds(qint64 bytesLeft, double rate)
{
    if (bytesLeft <= 0 || !(rate > 0)) {
        return 0;
    }
    const double seconds = static_cast<double>(bytesLeft) / 1024.0 / rate;
    // Far beyond any real transfer, but a rate near zero must not overflow the count.
    constexpr double limit = static_cast<double>(std::numeric_limits<qint64>::max() / 2);
    if (!(seconds < limit)) {
        return static_cast<qint64>(limit);
    }
    // nearbyint rounds in the current mode, which is to-nearest-even unless
    // somebody changed it; say so explicitly for this one call.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(seconds);
    std::fesetround(mode);
    return static_cast<qint64>(rounded);
}

QString FtpRemainingTimeText(qint64 seconds)
{
    if (seconds < 0) {
        seconds = 0;
    }
    return FormatText(QStringLiteral("%2d:%2d:%2d"),
                      {QVariant::fromValue(seconds / 3600),
                       QVariant::fromValue(seconds / 60 % 60),
                       QVariant::fromValue(seconds % 60)});
}

QString FtpProgressText(const FtpProgressInput& input,
                        double& rate,
                        const QString& speedMessage,
                        const QString& remainingMessage,
                        QChar decimalPoint)
{
    // Whole seconds plus the milliseconds as a fraction: the same as the milliseconds / 1000.
    const double elapsed =
        static_cast<double>(input.elapsedMs / 1000) + static_cast<double>(input.elapsedMs % 1000) / 1000.0;
    if (elapsed > 0) {
        rate = static_cast<double>(input.bytesSent) / 1024.0 / elapsed;
    }
    QString remaining;
    if (rate > 0) {
        const qint64 seconds = FtpRemainingSeconds(input.maximum - input.bytesSent, rate);
        remaining = FormatText(remainingMessage, FtpRemainingTimeText(seconds));
    }
    QString speed = QString::number(rate, 'f', 2);
    speed.replace(QLatin1Char('.'), decimalPoint);
    speed += QStringLiteral(" KB/s");
    return FormatText(speedMessage, FormatText(QStringLiteral("%s %s"), {speed, remaining}));
}

QString MaskFtpCommand(const QString& line)
{
    if (line.size() >= 4 && line.left(4).compare(QLatin1String("PASS"), Qt::CaseInsensitive) == 0
        && (line.size() == 4 || line.at(4) == QLatin1Char(' '))) {
        return QStringLiteral("PASS ****");
    }
    return line;
}

QStringList FtpTrafficLines(const QByteArray& text, bool sent)
{
    const QString prefix = sent ? QStringLiteral("->> ") : QStringLiteral("<<- ");
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = text.indexOf('\r', start);
        const bool hasCr = end >= 0;
        if (!hasCr) {
            end = size;
        }
        // Protocol text is UTF-8 (file names); a server that sends other bytes gets replacement characters.
        QString line = QString::fromUtf8(text.constData() + start, end - start);
        if (sent) {
            line = MaskFtpCommand(line);
        }
        lines.append(prefix + line);
        start = end + 1;
        if (hasCr && start < size && text.at(start) == '\n') {
            ++start;
        }
    }
    return lines;
}
