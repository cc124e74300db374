#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

// The texts the upload engine shows, as pure functions so the panel, the
// command-line exporter and the tests see the same results.

/** What the progress computation keeps between two reports of one transfer. */
struct FtpProgressInput
{
    qint64 bytesSent = 0;
    qint64 maximum = 0;   // the progress maximum: the file size, 0 when unknown
    qint64 elapsedMs = 0; // since the transfer began
};

/**
 * The status-line text of one progress report: msgSpeed filled with the rate
 * ("0.00 KB/s" with decimalPoint) and, when the rate is above 0, a blank and
 * msgTimeRemaining filled with the remaining time " h: m: s". rate holds the
 * last computed rate in KB/s and is updated only when time has elapsed.
 * Times of any length (64-bit seconds) are computed exactly.
 */
QString FtpProgressText(const FtpProgressInput& input,
                        double& rate,
                        const QString& speedMessage,
                        const QString& remainingMessage,
                        QChar decimalPoint);

/** Remaining seconds as "%2d:%2d:%2d" (hours, minutes, seconds, blank-padded); hours may take more places. */
QString FtpRemainingTimeText(qint64 seconds);

/** Seconds left at rate (KB/s) for the bytes still to send, rounded to the nearest, an exact half to even. */
qint64 FtpRemainingSeconds(qint64 bytesLeft, double rate);

/**
 * The lines of the traffic log for one piece of protocol text: split at each
 * CR, an LF right after a CR dropped, a last piece without CR forming one line
 * of its own, each line prefixed "->> " (sent) or "<<- " (received). A sent
 * PASS command shows as "PASS ****", so no password reaches the log.
 */
QStringList FtpTrafficLines(const QByteArray& text, bool sent);

/** A sent command line with its password replaced: "PASS secret" gives "PASS ****"; other lines unchanged. */
QString MaskFtpCommand(const QString& line);
