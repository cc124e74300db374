/*
 * Checks the password scrambling used for stored passwords. Each Windows-1252 byte of the password
 * has a key byte added, with the nine key bytes cycling, modulo 256. Scrambled results that a
 * settings file could mangle are stored instead as "~" plus upper-case hex. The helpers work
 * backwards from a wanted scrambled form to a password, and pass values through TIniFile. Most
 * tests then check that unscrambling gives back the exact password, both directly and after a
 * round trip through a file.
 */
#include "app/ini_file.h"
#include "app/password_scrambler.h"
#include "app/win1252.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every settings value in these tests goes into this one section.
const QString kSection = QStringLiteral("Settings");

// Gives the raw bytes of a scrambled string, whose characters each stand for one Windows-1252
// byte.
QByteArray bytesOf(const QString& text)
{
    return encodeWin1252(text);
}

// The password whose plain scrambled bytes under key are scrambled.
QString passwordScramblingTo(const QByteArray& scrambled, const QByteArray& key = DefaultScrambleKey())
{
    QByteArray plain(scrambled.size(), '\0');
    for (qsizetype i = 0; i < scrambled.size(); ++i) {
        // The byte sum wraps modulo 256, so subtracting through uchar and casting back to char
        // undoes it. For example, 0xB5 minus 'a' (0x61) gives 0x54, which is 'T'. Only the first
        // nine key bytes are used.
        plain[i] = static_cast<char>(static_cast<uchar>(scrambled[i]) - static_cast<uchar>(key[i % 9]));
    }
    return decodeWin1252(plain);
}

// What the settings file gives back after the value went through it.
QString throughSettingsFile(const QString& file, const QString& key, const QString& value)
{
    // The "<missing>" default makes a value that was lost in the file fail the comparison, instead
    // of reading as empty.
    TIniFile ini(file);
    ini.WriteString(kSection, key, value);
    return ini.ReadString(kSection, key, QStringLiteral("<missing>"));
}

} // namespace

class TestPasswordScrambler : public QObject
{
    Q_OBJECT

private slots:
    // The default key must itself pass IsValidScrambleKey, or the fallback in keyValidity would
    // have nothing valid to use.
    void defaultKeyIsNineLowercaseLetters()
    {
        const QByteArray key = DefaultScrambleKey();
        QCOMPARE(key.size(), 9);
        for (const char c : key) {
            QVERIFY(c >= 'a' && c <= 'z');
        }
        QVERIFY(IsValidScrambleKey(key));
    }

    // A valid key is exactly nine bytes, each in 'a'..'z'. Case, digits, blanks and high bytes all
    // make it invalid.
    void keyValidity_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("valid");
        // clang-format off
        QTest::newRow("nine lowercase")        << QByteArray("abcdefghi")   << true;
        QTest::newRow("all z")                 << QByteArray("zzzzzzzzz")   << true;
        QTest::newRow("empty")                 << QByteArray()              << false;
        QTest::newRow("eight letters")         << QByteArray("abcdefgh")    << false;
        QTest::newRow("ten letters")           << QByteArray("abcdefghij")  << false;
        QTest::newRow("upper case")            << QByteArray("ABCDEFGHI")   << false;
        QTest::newRow("digit")                 << QByteArray("abcdefgh1")   << false;
        QTest::newRow("blank")                 << QByteArray("abcd fghi")   << false;
        QTest::newRow("umlaut byte")           << QByteArray("abcdefgh\xE4") << false;
        // clang-format on
    }

    void keyValidity()
    {
        QFETCH(QByteArray, key);
        QFETCH(bool, valid);
        QCOMPARE(IsValidScrambleKey(key), valid);
        const QString password = QStringLiteral("Geheim123");
        // Only invalid keys are checked here. Scrambling with such a key must match scrambling
        // with the default key.
        if (!valid) {
            // An unusable key is replaced by the default one, both ways.
            QCOMPARE(ScramblePassword(password, key), ScramblePassword(password));
            // Unscrambling with an invalid key must likewise fall back to the default, so it reads
            // what the default key wrote.
            QCOMPARE(UnscramblePassword(ScramblePassword(password), key), password);
        }
    }

    void knownScrambledForm()
    {
        // T+a, e+b, s+c, t+d: B5 C7 D6 D8.
        const QString scrambled = ScramblePassword(QStringLiteral("Test"), "abcdefghi");
        QCOMPARE(bytesOf(scrambled), QByteArray("\xB5\xC7\xD6\xD8"));
        QCOMPARE(UnscramblePassword(scrambled, "abcdefghi"), QStringLiteral("Test"));
        // Another key reads something else.
        QVERIFY(UnscramblePassword(scrambled, "bbcdefghi") != QStringLiteral("Test"));
        // The default key does not start with "abcd", so it also reads this form wrongly.
        QVERIFY(UnscramblePassword(scrambled) != QStringLiteral("Test"));
    }

    void emptyPasswordStaysEmpty()
    {
        // No bytes in gives no bytes out. An empty password is not turned into "~" or any other
        // marker.
        QCOMPARE(ScramblePassword(QString()), QString());
        QCOMPARE(UnscramblePassword(QString()), QString());

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("hvPTL.ini"));
        TIniFile(file).WriteString(kSection, QStringLiteral("ProxyPassword"), ScramblePassword(QString()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The exact file bytes: CRLF line endings and an empty value with no quotes or escape.
        QCOMPARE(f.readAll(), QByteArray("[Settings]\r\nProxyPassword=\r\n"));
        QCOMPARE(UnscramblePassword(TIniFile(file).ReadString(kSection, QStringLiteral("ProxyPassword"), QString())),
                 QString());
    }

    void printableAsciiScramblesIntoHighBytes_data()
    {
        QTest::addColumn<QByteArray>("key");
        // clang-format off
        QTest::newRow("default key")           << DefaultScrambleKey();
        QTest::newRow("lowest key")            << QByteArray("aaaaaaaaa");
        QTest::newRow("highest key")           << QByteArray("zzzzzzzzz");
        // clang-format on
    }

    // Scrambled codes range from 32 + 97 = 129 (blank plus 'a') to 126 + 122 = 248 ('~' plus 'z').
    // None wraps or lands on a control, blank, quote or tilde byte, so none needs hex.
    void printableAsciiScramblesIntoHighBytes()
    {
        QFETCH(QByteArray, key);
        QString password;
        for (int c = 32; c <= 126; ++c) {
            password += QChar(c);
        }
        const QString scrambled = ScramblePassword(password, key);
        const QByteArray bytes = bytesOf(scrambled);
        QCOMPARE(bytes.size(), password.size()); // stored as it is, no hex
        for (const char b : bytes) {
            const int value = static_cast<uchar>(b);
            QVERIFY2(value >= 129 && value <= 248, qPrintable(QString::number(value)));
        }
        QCOMPARE(UnscramblePassword(scrambled, key), password);
    }

    // 'A' (65) plus 'a' (97) gives 162 at positions 0, 9 and 18. Position 1 gets 65 + 98 = 163, so
    // the key offset visibly restarts every nine characters.
    void keyRepeatsAfterNineCharacters()
    {
        const QString password = QStringLiteral("AAAAAAAAAAAAAAAAAAA"); // 19 characters
        const QByteArray key = "abcdefghi";
        const QByteArray bytes = bytesOf(ScramblePassword(password, key));
        QCOMPARE(bytes.size(), 19);
        for (int i = 0; i < 19; ++i) {
            // The largest sum, 65 + 'i' (105) = 170, stays below 256, so the plain int sum equals
            // the byte.
            QCOMPARE(static_cast<int>(static_cast<uchar>(bytes[i])), 'A' + key[i % 9]);
        }
        QCOMPARE(bytes[0], bytes[9]);
        QCOMPARE(bytes[0], bytes[18]);
        QVERIFY(bytes[0] != bytes[1]);
    }

    // From the rows: a NUL, LF or CR anywhere forces hex, and so does a blank or tab at either
    // end. A leading tilde does too, as does a pair of the same quote around the whole value.
    // Inner blanks, a lone or mixed quote, a later tilde, NBSP, form feed and INI-special
    // characters such as "=", ";" or "[" stay raw.
    void unsafeScrambledFormsAreStoredAsHex_data()
    {
        // The scrambled bytes wanted; the password is worked out from them.
        QTest::addColumn<QByteArray>("scrambled");
        QTest::addColumn<bool>("escaped");
        // clang-format off
        QTest::newRow("zero byte")             << QByteArray("ab\0cd", 5)  << true;
        QTest::newRow("line feed")             << QByteArray("ab\ncd")     << true;
        QTest::newRow("carriage return")       << QByteArray("ab\rcd")     << true;
        QTest::newRow("leading blank")         << QByteArray(" abc")       << true;
        QTest::newRow("trailing blank")        << QByteArray("abc ")       << true;
        QTest::newRow("leading tab")           << QByteArray("\tabc")      << true;
        QTest::newRow("trailing tab")          << QByteArray("abc\t")      << true;
        QTest::newRow("double quotes")         << QByteArray("\"abc\"")    << true;
        QTest::newRow("single quotes")         << QByteArray("'abc'")      << true;
        QTest::newRow("two quotes only")       << QByteArray("''")         << true;
        QTest::newRow("tilde first")           << QByteArray("~abc")       << true;
        QTest::newRow("lone tilde")            << QByteArray("~")          << true;
        QTest::newRow("tilde and hex")         << QByteArray("~4142")      << true;
        QTest::newRow("inner blank")           << QByteArray("a b")        << false;
        QTest::newRow("inner tab")             << QByteArray("a\tb")       << false;
        QTest::newRow("lone quote")            << QByteArray("\"")         << false;
        QTest::newRow("mixed quotes")          << QByteArray("\"abc'")     << false;
        QTest::newRow("quote at start only")   << QByteArray("'abc")       << false;
        QTest::newRow("tilde later")           << QByteArray("a~b")        << false;
        QTest::newRow("nbsp at end")           << QByteArray("abc\xA0")    << false;
        QTest::newRow("form feed at end")      << QByteArray("abc\x0C")    << false;
        QTest::newRow("equals sign")           << QByteArray("=a=")        << false;
        QTest::newRow("semicolon first")       << QByteArray(";abc")       << false;
        QTest::newRow("bracket first")         << QByteArray("[abc]")      << false;
        // clang-format on
    }

    void unsafeScrambledFormsAreStoredAsHex()
    {
        QFETCH(QByteArray, scrambled);
        QFETCH(bool, escaped);
        // Works backwards with the default key, so the scrambled form becomes exactly the bytes of
        // the row.
        const QString password = passwordScramblingTo(scrambled);
        const QString stored = ScramblePassword(password);
        if (escaped) {
            // For example, "ab\ncd" is stored as "~61620A6364".
            QCOMPARE(stored, QLatin1Char('~') + QString::fromUtf8(scrambled.toHex().toUpper()));
        } else {
            QCOMPARE(bytesOf(stored), scrambled);
        }
        QCOMPARE(UnscramblePassword(stored), password);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("hvPTL.ini"));
        // A section written first checks that adding the password keeps it in place and in front.
        TIniFile(file).WriteString(QStringLiteral("Other"), QStringLiteral("Key"), QStringLiteral("keep"));
        const QString read = throughSettingsFile(file, QStringLiteral("ftpPassword"), stored);
        QCOMPARE(UnscramblePassword(read), password);
        QCOMPARE(TIniFile(file).ReadSections(), (QStringList{QStringLiteral("Other"), kSection}));
        // Only the one key is in the section, so the value did not spill into extra lines or keys.
        QCOMPARE(TIniFile(file).ReadSection(kSection), QStringList{QStringLiteral("ftpPassword")});
    }

    void tildeTextsThatAreNoHexAreUnscrambledDirectly_data()
    {
        QTest::addColumn<QByteArray>("stored");
        // clang-format off
        QTest::newRow("lone tilde")            << QByteArray("~");
        QTest::newRow("odd hex length")        << QByteArray("~ABC");
        QTest::newRow("not hex")               << QByteArray("~XY");
        QTest::newRow("hex and blank")         << QByteArray("~AB C");
        // clang-format on
    }

    // Text after "~" that is not whole hex byte pairs (odd length, non-hex digits, a blank) is not
    // decoded. The whole stored text, tilde included, is unscrambled byte by byte as if it had
    // been written raw.
    void tildeTextsThatAreNoHexAreUnscrambledDirectly()
    {
        QFETCH(QByteArray, stored);
        const QByteArray key = DefaultScrambleKey();
        QByteArray expected(stored.size(), '\0');
        for (qsizetype i = 0; i < stored.size(); ++i) {
            expected[i] = static_cast<char>(static_cast<uchar>(stored[i]) - static_cast<uchar>(key[i % 9]));
        }
        QCOMPARE(bytesOf(UnscramblePassword(decodeWin1252(stored))), expected);
    }

    void lowerCaseHexIsReadToo()
    {
        // The leading blank forces hex: 0x20 0x61 0x62 0xFF gives "~206162FF".
        const QString password = passwordScramblingTo(QByteArray(" ab\xFF"));
        const QString stored = ScramblePassword(password);
        QCOMPARE(stored, QStringLiteral("~206162FF"));
        // Hex digits are accepted in either case when reading, although writing uses upper case.
        QCOMPARE(UnscramblePassword(stored.toLower()), password);
    }

    void everyByteWithEveryKeyByteSurvivesTheSettingsFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("hvPTL.ini"));
        const QByteArray key = DefaultScrambleKey();
        // Nine copies of a byte meet all nine key bytes, and as b runs through
        // 0..255, the first and the last scrambled byte (b + key[0], b + key[8])
        // take every value, so every byte the file might mangle at either end
        // of a value comes up. The lone character adds the one-byte values.
        // All are written first and read back after all writes.
        QList<QPair<QString, QString>> passwords;
        for (int byte = 0; byte < 256; ++byte) {
            // win1252ToUnicode makes the byte a character that encodes back to the same byte, so
            // the scrambler sees exactly byte.
            const QChar c = win1252ToUnicode(static_cast<uchar>(byte));
            passwords.append({QStringLiteral("nine%1").arg(byte), QString(9, c)});
            passwords.append({QStringLiteral("one%1").arg(byte), QString(c)});
        }
        for (const auto& [name, password] : passwords) {
            // Every value is written before any is read, so a later write could not hide damage
            // from an earlier one.
            TIniFile(file).WriteString(kSection, name, ScramblePassword(password, key));
        }
        // 512 entries with unique names. A smaller count means some value broke a line and merged
        // or split keys.
        QCOMPARE(TIniFile(file).ReadSection(kSection).size(), passwords.size());
        const QList<QPair<QString, QString>> stored = TIniFile(file).ReadSectionValues(kSection);
        QCOMPARE(stored.size(), passwords.size());
        // ReadSectionValues returns entries in the order written, so the lists are compared by
        // index.
        for (qsizetype i = 0; i < passwords.size(); ++i) {
            QCOMPARE(stored[i].first, passwords[i].first);
            QVERIFY2(UnscramblePassword(stored[i].second, key) == passwords[i].second, qPrintable(stored[i].first));
            // Reads each value again through ReadString, which may treat it differently from the
            // bulk read above.
            QCOMPARE(UnscramblePassword(TIniFile(file).ReadString(kSection, passwords[i].first, QString()), key),
                     passwords[i].second);
        }
    }

    void ordinaryPasswordsSurviveTheSettingsFile_data()
    {
        QTest::addColumn<QString>("password");
        // clang-format off
        QTest::newRow("word")                  << QStringLiteral("Geheim");
        QTest::newRow("digits")                << QStringLiteral("Passwort2024");
        QTest::newRow("umlauts")               << QStringLiteral("Größenwahn");
        QTest::newRow("capital umlauts")       << QStringLiteral("ÄÖÜ-ß");
        QTest::newRow("euro")                  << QStringLiteral("100€bar");
        QTest::newRow("only euro")             << QStringLiteral("€");
        QTest::newRow("blanks")                << QStringLiteral(" mit Leerzeichen ");
        QTest::newRow("quotes")                << QStringLiteral("\"zitiert\"");
        QTest::newRow("punctuation")           << QStringLiteral("§$%&/()=?`´^°;:_#'*+~");
        QTest::newRow("single character")      << QStringLiteral("x");
        QTest::newRow("longer than the key")   << QStringLiteral("EinSehrLangesKennwortMitÜberlänge€€€");
        QTest::newRow("typographic quotes")    << QStringLiteral("„Hallo“ – …");
        // clang-format on
    }

    void ordinaryPasswordsSurviveTheSettingsFile()
    {
        QFETCH(QString, password);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("hvPTL.ini"));
        // The second key is nearly the reverse of the alphabet, so the same characters meet other
        // key bytes. Both passes write to the same key in the same file.
        for (const QByteArray& key : {DefaultScrambleKey(), QByteArray("zyxwvutsr")}) {
            const QString stored = ScramblePassword(password, key);
            // Even a one-character password must look different once stored.
            QVERIFY(stored != password);
            QCOMPARE(UnscramblePassword(throughSettingsFile(file, QStringLiteral("ftpPassword"), stored), key),
                     password);
        }
        // The file holds no trace of the password in clear text.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Only the last pass's value is in the file, so this checks that no stored form holds the
        // password as plain bytes.
        QVERIFY(!f.readAll().contains(encodeWin1252(password)));
    }

    void characterOutsideTheCodePageBecomesQuestionMark()
    {
        // Omega has no Windows-1252 byte, so it is encoded as "?" before scrambling and comes back
        // as "?".
        QCOMPARE(UnscramblePassword(ScramblePassword(QStringLiteral("aΩb"))), QStringLiteral("a?b"));
    }
};

QTEST_GUILESS_MAIN(TestPasswordScrambler)
#include "tst_password_scrambler.moc"
