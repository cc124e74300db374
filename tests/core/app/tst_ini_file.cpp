/*
 * Tests TIniFile, which reads and writes single entries of an ini file stored in Windows-1252, and
 * TIniBatch, which collects the same kinds of edits plus whole-file replacements and applies them
 * only on Commit. Each test works in its own temporary folder, made in init and removed in
 * cleanup, and builds its input as raw bytes so the expected files can be compared byte for byte.
 * The cases cover how values, integers and booleans are parsed, how writes and deletions leave
 * every other line as it was, when errors are thrown, and how kept parses notice changes made by
 * other objects, other programs or other threads.
 */
#include "app/app_error.h"
#include "app/ini_file.h"
#include "app/win1252.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Section name shared by the tests that need just some section.
const QString kSettings = QStringLiteral("Settings");

// Returns a marker instead of empty bytes when the file cannot be opened, so a missing file never
// compares equal to expected empty content.
QByteArray fileBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Opening WriteOnly truncates an existing file; the result is true only when every byte was
// written.
bool writeBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sets the modification time through an opened handle; the change tests use it to give a file
// exactly the old time, or one second more.
bool setModified(const QString& fileName, const QDateTime& time)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

// A file that changed a moment ago is read anew on every access, since another
// change within the same tick of the file system's clock would not show in its
// times. Waiting a little lets the reads that follow use the parsed content kept
// from the first one, which is what the tests of changes by others must reach.
void letFileSettle()
{
    QTest::qSleep(250);
}

// The UTF-8 byte order mark, which some editors put at the start of a text file.
const QByteArray kByteOrderMark("\xEF\xBB\xBF");

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private:
    // Owned here: created in init and deleted in cleanup, so every test starts with an empty
    // folder and path() works only inside a test.
    QTemporaryDir* m_dir = nullptr;

    // Without an argument every call names the same file, so fileWith and path() refer to one file
    // within a test.
    QString path(const QString& name = QStringLiteral("hvPTL.ini")) const { return m_dir->filePath(name); }

    // A file holding the bytes, ready for a test.
    QString fileWith(const QByteArray& bytes)
    {
        const QString name = path();
        if (!writeBytes(name, bytes)) {
            // Ends the whole run, not only this test, because the input file could not be made.
            qFatal("cannot write the test file");
        }
        return name;
    }

private slots:
    // QTest calls init before each test function and cleanup after it, also when the test fails.
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
    }

    void longValueReadsBackAsItsFirst2047Characters()
    {
        QString value;
        for (int i = 0; i < 3000; ++i) {
            // The pattern has 12 characters, so i % 12 cycles through all of them; Ä and € both
            // exist in Windows-1252, so encodeWin1252(value) has one byte per character and can be
            // searched for in the file.
            value += QChar(u"abcdefghijÄ€"[i % 12]);
        }
        TIniFile ini(path());
        ini.WriteString(kSettings, QStringLiteral("Long"), value);
        // Reads give only the first 2047 characters, from ReadString and ReadSectionValues alike,
        // while the line in the file keeps all 3000.
        QCOMPARE(ini.ReadString(kSettings, QStringLiteral("Long"), QString()), value.left(2047));
        QCOMPARE(ini.ReadSectionValues(kSettings).value(0).second, value.left(2047));
        // The file itself holds the whole value.
        QVERIFY(fileBytes(path()).contains(encodeWin1252(value)));
        // A value of exactly 2047 characters is the boundary and must read back whole.
        ini.WriteString(kSettings, QStringLiteral("Exact"), value.left(2047));
        QCOMPARE(ini.ReadString(kSettings, QStringLiteral("Exact"), QString()), value.left(2047));
    }

    void readsValuesAsTheProfileFunctionsDo_data()
    {
        // Each row is one line placed under [S]; value is what ReadString must return for key k.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("value");
        // clang-format off
        QTest::newRow("plain")                 << QByteArray("k=abc")           << QStringLiteral("abc");
        // Blanks and tabs around the key and around the value are trimmed, but the blank inside
        // the value stays.
        QTest::newRow("blanks around")         << QByteArray("  k  =  a b  ")   << QStringLiteral("a b");
        QTest::newRow("tabs around")           << QByteArray("k=\tabc\t")       << QStringLiteral("abc");
        // After trimming, one enclosing pair of matching double or single quotes is removed, and
        // the blanks inside the quotes are kept.
        QTest::newRow("double quotes")         << QByteArray("k=\" abc \"")     << QStringLiteral(" abc ");
        QTest::newRow("single quotes")         << QByteArray("k='abc'")         << QStringLiteral("abc");
        // Only the outer pair goes, so doubled quotes leave one pair; quotes that do not match,
        // and a lone quote, stay as they are.
        QTest::newRow("one pair only")         << QByteArray("k=\"\"abc\"\"")   << QStringLiteral("\"abc\"");
        QTest::newRow("mixed quotes kept")     << QByteArray("k=\"abc'")        << QStringLiteral("\"abc'");
        QTest::newRow("lone quote kept")       << QByteArray("k=\"")            << QStringLiteral("\"");
        // The key ends at the first equals sign; later ones belong to the value.
        QTest::newRow("equals in value")       << QByteArray("k=a=b")           << QStringLiteral("a=b");
        // A present but empty value reads as an empty string, not as the default.
        QTest::newRow("empty value")           << QByteArray("k=")              << QString();
        // A no-break space and a form feed are not trimmed, so in these rows only blanks and tabs
        // count as surrounding space.
        QTest::newRow("nbsp kept")             << QByteArray("k=abc\xA0")       << QStringLiteral("abc\u00A0");
        QTest::newRow("form feed kept")        << QByteArray("k=\x0C" "abc")    << QStringLiteral("\fabc");
        // Bytes above 0x7F are decoded as Windows-1252, as the expected text shows.
        QTest::newRow("umlauts and euro")      << QByteArray("k=Gr\xF6\xDF" "e \x80") << QStringLiteral("Größe €");
        // A semicolon inside a value is kept as text.
        QTest::newRow("semicolon in value")    << QByteArray("k=a;b")           << QStringLiteral("a;b");
        // clang-format on
    }

    void readsValuesAsTheProfileFunctionsDo()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, value);
        const QString file = fileWith("[S]\r\n" + line + "\r\n");
        // The default is a marker no row expects, so a row that fell back to it fails.
        QCOMPARE(TIniFile(file).ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("<default>")),
                 value);
    }

    void integers_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("value");
        // Every row that cannot be parsed expects this value, which must equal the 42 passed in
        // integers().
        constexpr int kDefault = 42;
        // clang-format off
        QTest::newRow("decimal")               << QByteArray("17")          << 17;
        QTest::newRow("negative")              << QByteArray("-5")          << -5;
        QTest::newRow("plus sign")             << QByteArray("+5")          << 5;
        QTest::newRow("zero")                  << QByteArray("0")           << 0;
        // The full int range is accepted in decimal; 2147483648, one past it, gives the default
        // instead of wrapping.
        QTest::newRow("largest")               << QByteArray("2147483647")  << std::numeric_limits<int>::max();
        QTest::newRow("smallest")              << QByteArray("-2147483648") << std::numeric_limits<int>::min();
        // A 0x or 0X prefix reads hex digits in either case as 32 unsigned bits taken as an int:
        // 0xFFFFFFFF gives -1 and 0x80000000 the smallest int.
        QTest::newRow("hex")                   << QByteArray("0x1F")        << 31;
        QTest::newRow("hex capital X")         << QByteArray("0X1f")        << 31;
        QTest::newRow("hex all bits")          << QByteArray("0xFFFFFFFF")  << -1;
        QTest::newRow("hex sign bit")          << QByteArray("0x80000000")  << std::numeric_limits<int>::min();
        QTest::newRow("hex zero")              << QByteArray("0x0")         << 0;
        // More than 32 bits, a prefix without digits, a bad digit, a second prefix, a sign or a
        // blank after the prefix all give the default.
        QTest::newRow("hex too large")         << QByteArray("0x100000000") << kDefault;
        QTest::newRow("prefix only")           << QByteArray("0x")          << kDefault;
        QTest::newRow("hex bad digit")         << QByteArray("0x1G")        << kDefault;
        QTest::newRow("hex twice")             << QByteArray("0x0x1F")      << kDefault;
        QTest::newRow("hex signed")            << QByteArray("0x-1")        << kDefault;
        QTest::newRow("hex inner blank")       << QByteArray("0x 1F")       << kDefault;
        QTest::newRow("decimal too large")     << QByteArray("2147483648")  << kDefault;
        QTest::newRow("word")                  << QByteArray("yes")         << kDefault;
        // Any text left after the number, a decimal point included, makes the whole value invalid.
        QTest::newRow("trailing letters")      << QByteArray("12abc")       << kDefault;
        QTest::newRow("decimal fraction")      << QByteArray("1.5")         << kDefault;
        QTest::newRow("empty")                 << QByteArray("")            << kDefault;
        // Blanks and one pair of quotes are removed as for strings before the number is parsed.
        QTest::newRow("blanks around")         << QByteArray("  12  ")      << 12;
        QTest::newRow("quoted")                << QByteArray("\"12\"")      << 12;
        // clang-format on
    }

    void integers()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, value);
        const QString file = fileWith("[S]\r\nk=" + stored + "\r\n");
        QCOMPARE(TIniFile(file).ReadInteger(QStringLiteral("S"), QStringLiteral("k"), 42), value);
    }

    void integersWriteAsDecimal()
    {
        // The file does not exist yet; the first write creates it with the section header and CRLF
        // endings, and each further key is appended in call order.
        TIniFile ini(path());
        ini.WriteInteger(kSettings, QStringLiteral("A"), -1);
        ini.WriteInteger(kSettings, QStringLiteral("B"), 4711);
        QCOMPARE(fileBytes(path()), QByteArray("[Settings]\r\nA=-1\r\nB=4711\r\n"));
        QCOMPARE(ini.ReadInteger(kSettings, QStringLiteral("A"), 0), -1);
        QCOMPARE(ini.ReadInteger(kSettings, QStringLiteral("B"), 0), 4711);
    }

    void booleans_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("expected"); // 0 false, 1 true, -1 the default
        // clang-format off
        QTest::newRow("one")                   << QByteArray("1")    << 1;
        QTest::newRow("zero")                  << QByteArray("0")    << 0;
        // Any nonzero integer, in decimal or hex, counts as true.
        QTest::newRow("minus one")             << QByteArray("-1")   << 1;
        QTest::newRow("seven")                 << QByteArray("7")    << 1;
        QTest::newRow("hex one")               << QByteArray("0x1")  << 1;
        QTest::newRow("hex zero")              << QByteArray("0x0")  << 0;
        // Words are not integers, so even yes and true give the default.
        QTest::newRow("yes")                   << QByteArray("yes")  << -1;
        QTest::newRow("true")                  << QByteArray("true") << -1;
        QTest::newRow("empty")                 << QByteArray("")     << -1;
        // clang-format on
    }

    void booleans()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, expected);
        const QString file = fileWith("[Confirm]\r\nAppExit=" + stored + "\r\n");
        const TIniFile ini(file);
        // Both defaults are tried, so a row that expects the default cannot pass by chance through
        // a fixed result.
        for (const bool defaultValue : {false, true}) {
            const bool wanted = expected < 0 ? defaultValue : expected == 1;
            QCOMPARE(ini.ReadBool(QStringLiteral("Confirm"), QStringLiteral("AppExit"), defaultValue), wanted);
        }
    }

    void booleansWriteAsOneAndZero()
    {
        TIniFile ini(path());
        ini.WriteBool(QStringLiteral("Confirm"), QStringLiteral("AppExit"), true);
        ini.WriteBool(QStringLiteral("Confirm"), QStringLiteral("DsDeleteSearch"), false);
        QCOMPARE(fileBytes(path()), QByteArray("[Confirm]\r\nAppExit=1\r\nDsDeleteSearch=0\r\n"));
    }

    void missingFileSectionOrKeyGivesTheDefault()
    {
        // A file that does not exist behaves like an empty one for every kind of read.
        const TIniFile missing(path(QStringLiteral("none.ini")));
        QCOMPARE(missing.ReadString(kSettings, QStringLiteral("A"), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(missing.ReadInteger(kSettings, QStringLiteral("A"), 9), 9);
        QVERIFY(missing.ReadBool(kSettings, QStringLiteral("A"), true));
        QVERIFY(missing.ReadSections().isEmpty());
        QVERIFY(missing.ReadSection(kSettings).isEmpty());
        QVERIFY(!missing.SectionExists(kSettings));
        QVERIFY(!missing.ValueExists(kSettings, QStringLiteral("A")));
        QVERIFY(!QFile::exists(path(QStringLiteral("none.ini")))); // reading creates nothing

        const TIniFile ini(fileWith("[Settings]\r\nA=1\r\n[Other]\r\nB=2\r\n"));
        QCOMPARE(ini.ReadString(QStringLiteral("Missing"), QStringLiteral("A"), QStringLiteral("d")),
                 QStringLiteral("d"));
        // A key found only in another section does not count, in either direction.
        QCOMPARE(ini.ReadString(kSettings, QStringLiteral("B"), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("Other"), QStringLiteral("A"), 9), 9);
    }

    void namesAreCaseInsensitive()
    {
        // The literal is split after \xDF because the hex escape would otherwise take the
        // following e as another digit.
        const TIniFile ini(fileWith("[Settings]\r\nDataPath=C:\\Daten\r\n[Ma\xDF"
                                    "e]\r\nBreite=12\r\n"));
        QCOMPARE(ini.ReadString(QStringLiteral("SETTINGS"), QStringLiteral("datapath"), QString()),
                 QStringLiteral("C:\\Daten"));
        // Blanks around section and key names are ignored when looking them up.
        QCOMPARE(ini.ReadString(QStringLiteral(" settings "), QStringLiteral(" DATAPATH "), QString()),
                 QStringLiteral("C:\\Daten"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("MASSE"), QStringLiteral("BREITE"), 0), 0); // ß is no "SS"
        // Case is ignored beyond ASCII as well: MAßE finds the section written as Maße.
        QCOMPARE(ini.ReadInteger(QStringLiteral("MAßE"), QStringLiteral("BREITE"), 0), 12);
        QVERIFY(ini.ValueExists(QStringLiteral("maße"), QStringLiteral("breite")));
        QVERIFY(ini.SectionExists(QStringLiteral("settings")));
    }

    void everyAccessReadsTheFileAnew()
    {
        // No settling here: the file counts as just changed, so each read must see the rewrite
        // that follows, whether it comes from outside or from another TIniFile object.
        TIniFile ini(fileWith("[S]\r\nk=1\r\n"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), 0), 1);
        QVERIFY(writeBytes(path(), "[S]\r\nk=2\r\n"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), 0), 2);
        TIniFile(path()).WriteInteger(QStringLiteral("S"), QStringLiteral("k"), 3);
        QCOMPARE(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), 0), 3);
    }

    void writeKeepsEveryOtherLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("after");
        // The file mixes CRLF and LF endings, comments, blank lines and
        // spacing that a person typed; all of it must survive every write.
        const QByteArray head = "; Portelo settings\r\n"
                                "\r\n"
                                "[Settings]\n"
                                "  DataPath = C:\\Daten\\  \r\n"
                                "; the proxy\n"
                                "Proxy=1\r\n"
                                "\r\n"
                                "\r\n";
        // The tail ends without a line ending and holds a blank-only line inside [Confirm]. In the
        // first row the typed spacing around DataPath goes, while the file's spelling of the key
        // and its CRLF stay.
        const QByteArray tail = "[Confirm]\r\n"
                                "AppExit=0\n"
                                "   \r\n"
                                "[Motoso]\r\n"
                                "IMAGE=motoso.bmp";
        // clang-format off
        QTest::newRow("replace keeps key spelling")
            << head + tail << QStringLiteral("settings") << QStringLiteral("DATAPATH")
            << QByteArray(head).replace("  DataPath = C:\\Daten\\  \r\n", "DataPath=neu\r\n") + tail;
        // A replaced line keeps its own line ending, here a bare LF.
        QTest::newRow("replace keeps LF ending")
            << head + tail << QStringLiteral("Confirm") << QStringLiteral("appexit")
            << head + QByteArray(tail).replace("AppExit=0\n", "AppExit=neu\n");
        // A new key goes right after the section's last entry, before the blank lines that end the
        // section, and gets CRLF even where the file uses LF.
        QTest::newRow("append before trailing blank lines")
            << head + tail << QStringLiteral("Settings") << QStringLiteral("ImagePath")
            << QByteArray(head).replace("Proxy=1\r\n", "Proxy=1\r\nImagePath=neu\r\n") + tail;
        // A line of blanks only counts as blank, so the new key lands before it.
        QTest::newRow("append before blank-only line")
            << head + tail << QStringLiteral("CONFIRM") << QStringLiteral("ClearExportTable")
            << head + QByteArray(tail).replace("AppExit=0\n", "AppExit=0\nClearExportTable=neu\r\n");
        // When the last line has no ending, a CRLF is added to it before the new entry.
        QTest::newRow("append to last line without ending")
            << head + tail << QStringLiteral("Motoso") << QStringLiteral("Zip")
            << head + tail + "\r\nZip=neu\r\n";
        // A new section goes at the end of the file, after the unterminated last line has been
        // closed with CRLF.
        QTest::newRow("append new section")
            << head + tail << QStringLiteral("Zedor") << QStringLiteral("Zip")
            << head + tail + "\r\n[Zedor]\r\nZip=neu\r\n";
        // Replacing the last line adds no line ending it did not have.
        QTest::newRow("replace in last line")
            << head + tail << QStringLiteral("Motoso") << QStringLiteral("image")
            << head + QByteArray(tail).replace("IMAGE=motoso.bmp", "IMAGE=neu");
        QTest::newRow("new file")
            << QByteArray() << QStringLiteral("Settings") << QStringLiteral("A")
            << QByteArray("[Settings]\r\nA=neu\r\n");
        // In an empty section the key goes right after the header, ahead of the next section.
        QTest::newRow("empty section gets key")
            << QByteArray("[A]\n[B]\nx=1\n") << QStringLiteral("A") << QStringLiteral("k")
            << QByteArray("[A]\nk=neu\r\n[B]\nx=1\n");
        // A commented-out key is not found, so the write appends instead of replacing the comment.
        QTest::newRow("comment is no entry")
            << QByteArray("[A]\n;k=alt\n") << QStringLiteral("A") << QStringLiteral("k")
            << QByteArray("[A]\n;k=alt\nk=neu\r\n");
        // clang-format on
    }

    void writeKeepsEveryOtherLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QByteArray, after);
        // An empty before means no file at all, which the new file row needs.
        const QString file = before.isEmpty() ? path() : fileWith(before);
        TIniFile(file).WriteString(section, key, QStringLiteral("neu"));
        QCOMPARE(fileBytes(file), after);
        // A fresh object must find the written value, so the edited file still parses as intended.
        QCOMPARE(TIniFile(file).ReadString(section, key, QString()), QStringLiteral("neu"));
    }

    void lineBreaksCannotInjectEntries()
    {
        const QString file = fileWith("[Settings]\r\nProxy=1\r\n");
        TIniFile ini(file);
        // Each CR and each LF in a value, key or section name is written as one blank, as the
        // expected strings show: x\r\n[Evil] becomes x followed by two blanks and [Evil].
        ini.WriteString(kSettings, QStringLiteral("Name"), QStringLiteral("x\r\n[Evil]\r\nProxy=0\nA=1\rB=2"));
        ini.WriteString(kSettings, QStringLiteral("Key\r\n[Evil2]\r\nC"), QStringLiteral("1"));
        ini.WriteString(QStringLiteral("Sec\n[Evil3]"), QStringLiteral("k"), QStringLiteral("1"));
        // No Evil section and no second Proxy entry appear; the section name with its line break
        // is listed in its cleaned form.
        QCOMPARE(ini.ReadSections(), (QStringList{kSettings, QStringLiteral("Sec [Evil3]")}));
        QCOMPARE(ini.ReadSection(kSettings),
                 (QStringList{QStringLiteral("Proxy"), QStringLiteral("Name"), QStringLiteral("Key  [Evil2]  C")}));
        QCOMPARE(ini.ReadInteger(kSettings, QStringLiteral("Proxy"), -1), 1);
        QCOMPARE(ini.ReadString(kSettings, QStringLiteral("Name"), QString()),
                 QStringLiteral("x  [Evil]  Proxy=0 A=1 B=2"));
        // The cleaned names are found again by the next write.
        ini.WriteString(QStringLiteral("Sec\n[Evil3]"), QStringLiteral("k"), QStringLiteral("2"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("Sec [Evil3]"), QStringLiteral("k"), 0), 2);
        // Six lines: the two headers, Proxy, Name, the cleaned key and k, so the second write
        // replaced k instead of adding another section.
        QCOMPARE(fileBytes(file).count('\n'), 6);
    }

    void writeIntoMissingFolderFails()
    {
        const QString file = path(QStringLiteral("fehlt/hvPTL.ini"));
        try {
            TIniFile(file).WriteString(kSettings, QStringLiteral("A"), QStringLiteral("1"));
            QFAIL("no error");
        } catch (const AppError& error) {
            // The message names the file that could not be written.
            QCOMPARE(error.message(), QStringLiteral("In %1 kann nicht geschrieben werden").arg(file));
        }
        // The failed write does not create the missing folder.
        QVERIFY(!QFile::exists(path(QStringLiteral("fehlt"))));
        TIniFile ini(file);
        QVERIFY_THROWS_EXCEPTION(AppError, ini.WriteInteger(kSettings, QStringLiteral("A"), 1));
        QVERIFY_THROWS_EXCEPTION(AppError, ini.WriteBool(kSettings, QStringLiteral("A"), true));
    }

    void unreadableFileIsNotReplaced()
    {
        const QByteArray content = "[Settings]\r\nDataPath=C:\\Daten\\\r\nProxy=1\r\n";
        const QString file = fileWith(content);
        // Removing every permission makes the file unreadable for an ordinary user.
        QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));
        QFile probe(file);
        // If the file can still be opened, this user ignores permissions and the test cannot
        // produce an unreadable file.
        if (probe.open(QIODevice::ReadOnly)) {
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QSKIP("this user reads files without read permission (root)");
        }
        // Writes and deletions must fail instead of building a new file from nothing and putting
        // it in place of the one they cannot read.
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 TIniFile(file).WriteString(kSettings, QStringLiteral("A"), QStringLiteral("1")));
        QVERIFY_THROWS_EXCEPTION(AppError, TIniFile(file).DeleteKey(kSettings, QStringLiteral("Proxy")));
        QVERIFY_THROWS_EXCEPTION(AppError, TIniFile(file).EraseSection(kSettings));
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // With read permission back, the content is byte for byte as before.
        QCOMPARE(fileBytes(file), content);
    }

    void textIsStoredAsWindows1252()
    {
        TIniFile ini(path());
        // Section, key and value are stored as Windows-1252 bytes; € and the German quotes become
        // single bytes.
        ini.WriteString(QStringLiteral("Größe"), QStringLiteral("Türen"), QStringLiteral("Preis 5 € „neu“"));
        QCOMPARE(fileBytes(path()),
                 QByteArray("[Gr\xF6\xDF"
                            "e]\r\nT\xFCren=Preis 5 \x80 \x84neu\x93\r\n"));
        // The lookup ignores case for Ö as well.
        QCOMPARE(ini.ReadString(QStringLiteral("GRÖßE"), QStringLiteral("TÜREN"), QString()),
                 QStringLiteral("Preis 5 € „neu“"));
        // Ω has no Windows-1252 byte and is stored as a question mark, which is what reads back.
        ini.WriteString(QStringLiteral("Größe"), QStringLiteral("Griechisch"), QStringLiteral("Ωmega"));
        QCOMPARE(ini.ReadString(QStringLiteral("Größe"), QStringLiteral("Griechisch"), QString()),
                 QStringLiteral("?mega"));
    }

    void sectionAndKeyLists()
    {
        // The input holds a comment before any section, a commented key, a line without an equals
        // sign, a duplicate key in another case, a quoted value and a second header of the same
        // section further down.
        const TIniFile ini(fileWith("; header=comment\r\n"
                                    "[ExportFormat]\r\n"
                                    "Motoso=1\r\n"
                                    "; disabled=9\r\n"
                                    "  Zedor = 2 \r\n"
                                    "no entry line\r\n"
                                    "MOTOSO=7\r\n"
                                    "ATM='5'\r\n"
                                    "\r\n"
                                    "[Settings]\r\n"
                                    "A=1\r\n"
                                    "[exportformat]\r\n"
                                    "Late=3\r\n"));
        // The later [exportformat] header is not listed again; each section appears once, spelled
        // as in its first header.
        QCOMPARE(ini.ReadSections(), (QStringList{QStringLiteral("ExportFormat"), kSettings}));
        // Comments and lines without an equals sign are not keys, and the duplicate MOTOSO is
        // listed once, in its first spelling; Late, under the second header, is not part of the
        // section.
        QCOMPARE(ini.ReadSection(QStringLiteral("EXPORTFORMAT")),
                 (QStringList{QStringLiteral("Motoso"), QStringLiteral("Zedor"), QStringLiteral("ATM")}));
        const QList<QPair<QString, QString>> values = ini.ReadSectionValues(QStringLiteral("exportformat"));
        // Values come trimmed and unquoted, as ReadString gives them.
        const QList<QPair<QString, QString>> expected{{QStringLiteral("Motoso"), QStringLiteral("1")},
                                                      {QStringLiteral("Zedor"), QStringLiteral("2")},
                                                      {QStringLiteral("ATM"), QStringLiteral("5")}};
        QCOMPARE(values, expected);
        QCOMPARE(ini.ReadInteger(QStringLiteral("ExportFormat"), QStringLiteral("motoso"), 0), 1); // first one wins
        QVERIFY(ini.ValueExists(QStringLiteral("ExportFormat"), QStringLiteral("zedor")));
        QVERIFY(!ini.ValueExists(QStringLiteral("ExportFormat"), QStringLiteral("disabled")));
        // A is a key of Settings only, so it is not found under ExportFormat.
        QVERIFY(!ini.ValueExists(QStringLiteral("ExportFormat"), QStringLiteral("A")));
        QVERIFY(!ini.ValueExists(QStringLiteral("Missing"), QStringLiteral("A")));
        QVERIFY(ini.ReadSection(QStringLiteral("Missing")).isEmpty());
        QVERIFY(ini.ReadSectionValues(QStringLiteral("Missing")).isEmpty());
    }

    void deleteKeyAndEraseSection()
    {
        const QString file = fileWith("; top\r\n"
                                      "[A]\r\n"
                                      "x=1\n"
                                      "Y=2\r\n"
                                      "\r\n"
                                      "[B]\r\n"
                                      "z=3\r\n"
                                      "[C]\r\n"
                                      "w=4");
        TIniFile ini(file);
        ini.DeleteKey(QStringLiteral("a"), QStringLiteral("y"));
        // DeleteKey removes the whole line with its ending; the blank line and everything else
        // stay.
        QCOMPARE(fileBytes(file), QByteArray("; top\r\n[A]\r\nx=1\n\r\n[B]\r\nz=3\r\n[C]\r\nw=4"));
        QVERIFY(!ini.ValueExists(QStringLiteral("A"), QStringLiteral("Y")));

        const QByteArray unchanged = fileBytes(file);
        // Deleting what does not exist leaves the file byte for byte as it was.
        ini.DeleteKey(QStringLiteral("A"), QStringLiteral("missing"));
        ini.DeleteKey(QStringLiteral("Missing"), QStringLiteral("x"));
        ini.EraseSection(QStringLiteral("Missing"));
        QCOMPARE(fileBytes(file), unchanged);

        // EraseSection removes the header and every line up to the next header; the blank line
        // before [B] belongs to [A] and stays.
        ini.EraseSection(QStringLiteral("b"));
        QCOMPARE(fileBytes(file), QByteArray("; top\r\n[A]\r\nx=1\n\r\n[C]\r\nw=4"));
        QCOMPARE(ini.ReadSections(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
        ini.EraseSection(QStringLiteral("C"));
        // The last section runs to the end of the file, so nothing is left after the blank line of
        // [A].
        QCOMPARE(fileBytes(file), QByteArray("; top\r\n[A]\r\nx=1\n\r\n"));
        QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), QString()), QStringLiteral("1"));

        // Deleting in a file that does not exist neither fails nor creates it.
        TIniFile missing(path(QStringLiteral("none.ini")));
        missing.DeleteKey(QStringLiteral("A"), QStringLiteral("x"));
        missing.EraseSection(QStringLiteral("A"));
        QVERIFY(!QFile::exists(path(QStringLiteral("none.ini"))));
    }

    void valuesThatTheFormatChangesOnReading()
    {
        // Blanks at the ends and one pair of enclosing quotes are the file
        // format's, not the value's: they do not read back (the password
        // scrambler stores such values in another form).
        TIniFile ini(path());
        // Values are written verbatim, as the file check below shows, but read back trimmed and
        // unquoted.
        ini.WriteString(kSettings, QStringLiteral("A"), QStringLiteral("  x  "));
        ini.WriteString(kSettings, QStringLiteral("B"), QStringLiteral("'x'"));
        QCOMPARE(ini.ReadString(kSettings, QStringLiteral("A"), QString()), QStringLiteral("x"));
        QCOMPARE(ini.ReadString(kSettings, QStringLiteral("B"), QString()), QStringLiteral("x"));
        QCOMPARE(fileBytes(path()), QByteArray("[Settings]\r\nA=  x  \r\nB='x'\r\n"));
    }

    void changesByOthersAreSeen_data()
    {
        // Each row changes the file one way after two reads and says whether the modification time
        // ends up as before.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("sameTime");
        QTest::addColumn<QString>("value");
        // clang-format off
        QTest::newRow("in place, same size, other time") << "in place" << QByteArray("[S]\r\nk=2\r\n")  << false << "2";
        QTest::newRow("in place, other size, same time") << "in place" << QByteArray("[S]\r\nk=22\r\n") << true  << "22";
        QTest::newRow("replaced, same size and time")    << "replace"  << QByteArray("[S]\r\nk=2\r\n")  << true  << "2";
        QTest::newRow("removed")                         << "remove"   << QByteArray()                  << true  << "<default>";
        // clang-format on
    }

    void changesByOthersAreSeen()
    {
        QFETCH(QString, change);
        QFETCH(QByteArray, content);
        QFETCH(bool, sameTime);
        QFETCH(QString, value);
        // A fixed time with milliseconds, which setModified can give the file again exactly.
        const QDateTime time(QDate(2020, 5, 4), QTime(3, 2, 1, 123), QTimeZone::utc());
        const QByteArray original = "[S]\r\nk=1\r\n";
        const QString file = fileWith(original);
        QVERIFY(setModified(file, time));
        // Settling lets the second read come from the content kept from the first, so the change
        // below must be detected instead of being met by a fresh read.
        letFileSettle();
        const TIniFile ini(file);
        const auto read = [&] {
            return ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("<default>"));
        };
        QCOMPARE(read(), QStringLiteral("1"));
        QCOMPARE(read(), QStringLiteral("1"));
        const qint64 sizeBefore = QFileInfo(file).size();

        if (change == QLatin1String("in place")) {
            QVERIFY(writeBytes(file, content));
        } else if (change == QLatin1String("replace")) {
            // A new file renamed over the old one, as editors and our own writes do.
            QSaveFile replacement(file);
            QVERIFY(replacement.open(QIODevice::WriteOnly));
            QCOMPARE(replacement.write(content), content.size());
            QVERIFY(replacement.commit());
        } else {
            QVERIFY(QFile::remove(file));
        }
        // After the change the time is set back to the original or one second later; the two
        // checks confirm the row really produced the intended time and size.
        if (QFile::exists(file)) {
            QVERIFY(setModified(file, sameTime ? time : time.addSecs(1)));
            const QFileInfo after(file);
            QCOMPARE(after.lastModified() == time, sameTime);
            QCOMPARE(after.size() == sizeBefore, content.size() == original.size());
        }
        QCOMPARE(read(), value);
        // A removed file has no entry any more.
        QCOMPARE(ini.ValueExists(QStringLiteral("S"), QStringLiteral("k")), change != QLatin1String("remove"));
    }

    void ownWriteIsSeenByTheNextRead()
    {
        const QString file = fileWith("[S]\r\nk=0\r\n");
        letFileSettle();
        TIniFile writer(file);
        const TIniFile reader(file);
        // The reader has parsed the file before the loop, so each read below must notice the
        // writer's change.
        QCOMPARE(reader.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), -1), 0);
        // Values of the same length in quick succession: the files differ in
        // content only, and a freed file number is often given out again.
        for (int i = 1; i <= 50; ++i) {
            // i % 10 keeps every value one digit long, so the file size never changes between
            // writes.
            writer.WriteInteger(QStringLiteral("S"), QStringLiteral("k"), i % 10);
            QCOMPARE(reader.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), -1), i % 10);
        }
        writer.DeleteKey(QStringLiteral("S"), QStringLiteral("k"));
        // Deletions through the writer must show in the reader too.
        QVERIFY(!reader.ValueExists(QStringLiteral("S"), QStringLiteral("k")));
        writer.EraseSection(QStringLiteral("S"));
        QVERIFY(!reader.SectionExists(QStringLiteral("S")));
    }

    void threadsReadManyFilesAtOnce()
    {
        // More files than are kept parsed, so the threads keep replacing each
        // other's entries, and several threads at once read sections that
        // nobody has read before.
        constexpr int kFiles = 40;
        constexpr int kSections = 10;
        QStringList files;
        for (int n = 0; n < kFiles; ++n) {
            QByteArray content;
            for (int s = 0; s < kSections; ++s) {
                content += "[S" + QByteArray::number(s) + "]\r\n";
                // A hundred filler keys before k make each section long.
                for (int other = 0; other < 100; ++other) {
                    content += "other" + QByteArray::number(other) + "=x\r\n";
                }
                // k differs in every file and section, n * 10 + s, so any read of the wrong file
                // or section is caught.
                content += "k=" + QByteArray::number(n * kSections + s) + "\r\n";
            }
            files.append(path(QStringLiteral("f%1.ini").arg(n)));
            QVERIFY(writeBytes(files.back(), content));
        }
        letFileSettle();
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < 50; ++round) {
                    for (int n = 0; n < kFiles; ++n) {
                        // On even rounds all four threads read the files in the same order; on odd
                        // rounds thread t is shifted by t files. s moves with round and n: round
                        // 3, n 4 reads S7.
                        const int which = (n + t * (round % 2)) % kFiles;
                        const int s = (round + n) % kSections;
                        const TIniFile ini(files[which]);
                        if (ini.ReadInteger(QStringLiteral("S%1").arg(s), QStringLiteral("k"), -1)
                            != which * kSections + s) {
                            // Failures are only counted inside the threads and checked once all
                            // have joined.
                            ++wrong;
                        }
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        QCOMPARE(wrong.load(), 0);
    }

    void byteOrderMarkIsSkippedOnReadingAndKeptByWrites()
    {
        // The mark is skipped before the first header, so the first section reads under its plain
        // name.
        const QString file = fileWith(kByteOrderMark + "[ExportFormat]\r\nMotoso=1\r\n[Settings]\r\nA=2\r\n");
        TIniFile ini(file);
        QCOMPARE(ini.ReadSections(), (QStringList{QStringLiteral("ExportFormat"), kSettings}));
        QCOMPARE(ini.ReadInteger(QStringLiteral("exportformat"), QStringLiteral("Motoso"), 0), 1);
        QVERIFY(ini.SectionExists(QStringLiteral("ExportFormat")));

        ini.WriteInteger(QStringLiteral("ExportFormat"), QStringLiteral("Zedor"), 6);
        // A write keeps the mark at the start of the file.
        QCOMPARE(fileBytes(file), kByteOrderMark + "[ExportFormat]\r\nMotoso=1\r\nZedor=6\r\n[Settings]\r\nA=2\r\n");
        ini.EraseSection(QStringLiteral("ExportFormat"));
        QCOMPARE(fileBytes(file), kByteOrderMark + "[Settings]\r\nA=2\r\n");
        ini.EraseSection(kSettings);
        // Erasing every section leaves the mark alone, and the next write puts the new section
        // right after it.
        QCOMPARE(fileBytes(file), kByteOrderMark);
        ini.WriteInteger(kSettings, QStringLiteral("A"), 3);
        QCOMPARE(fileBytes(file), kByteOrderMark + "[Settings]\r\nA=3\r\n");
        // Only at the very start is it a mark; elsewhere the bytes are text.
        QVERIFY(writeBytes(file, "[S]\r\n" + kByteOrderMark + "k=1\r\n"));
        // After a header the three bytes are decoded as Windows-1252 characters and become part of
        // the key name.
        QCOMPARE(ini.ReadSection(QStringLiteral("S")), QStringList{QStringLiteral("\u00EF\u00BB\u00BFk")});
    }

    // A batch changes nothing until Commit, then writes every change at once,
    // in order, as single writes would have.
    void batchWritesEverythingAtOnce()
    {
        const QByteArray before("[Settings]\r\nA=1\r\nB=2\r\n; note\r\n[Motoso]\r\nX=9\r\n");
        const QString file = fileWith(before);
        const QString single = path(QStringLiteral("single.ini"));
        QVERIFY(writeBytes(single, before));
        // The batch and a plain TIniFile on a copy receive the same edits; after Commit both files
        // must hold the same bytes.
        TIniBatch batch(file);
        TIniFile ini(single);
        const auto both = [&](const auto& edit) {
            edit(batch);
            edit(ini);
        };
        // The edits are generic lambdas, so each one runs unchanged on the TIniBatch and on the
        // TIniFile.
        both([](auto& f) { f.WriteString(kSettings, QStringLiteral("a"), QStringLiteral("neu")); });
        // The edits include a key deletion, a new section and two writes to the same key, where
        // the later one must win.
        both([](auto& f) { f.DeleteKey(kSettings, QStringLiteral("B")); });
        both([](auto& f) { f.WriteBool(QStringLiteral("Zedor"), QStringLiteral("Zip"), true); });
        both([](auto& f) { f.WriteInteger(QStringLiteral("Motoso"), QStringLiteral("X"), 7); });
        both([](auto& f) { f.WriteInteger(QStringLiteral("Motoso"), QStringLiteral("X"), 8); });
        // Until Commit the batch has not touched its file.
        QCOMPARE(fileBytes(file), before);
        QVERIFY(!batch.IsEmpty());

        batch.Commit();

        QCOMPARE(fileBytes(file), fileBytes(single));
        QCOMPARE(TIniFile(file).ReadInteger(QStringLiteral("Motoso"), QStringLiteral("X"), 0), 8);
        // A successful Commit clears the pending changes.
        QVERIFY(batch.IsEmpty());
    }

    void failedBatchThrowsAndKeepsTheChanges()
    {
        // A file where the settings file's folder should be: nothing can be written there, not even by root.
        const QString blocker = path(QStringLiteral("Programm"));
        QVERIFY(writeBytes(blocker, "kein Ordner"));
        const QString file = blocker + QStringLiteral("/hvPTL.ini");
        TIniBatch batch(file);
        batch.WriteString(kSettings, QStringLiteral("A"), QStringLiteral("2"));

        // The failed Commit leaves the blocking file untouched and keeps every pending change.
        QVERIFY_THROWS_EXCEPTION(AppError, batch.Commit());
        QCOMPARE(fileBytes(blocker), QByteArray("kein Ordner"));
        QVERIFY(!batch.IsEmpty());

        QVERIFY(QFile::remove(blocker));
        QVERIFY(QDir().mkpath(blocker));
        // Once the folder exists, the same batch commits the change it kept.
        batch.Commit();
        QCOMPARE(TIniFile(file).ReadInteger(kSettings, QStringLiteral("A"), 0), 2);
    }
    // Files that ride along change with the settings and not before; a later replacement of the same file wins.
    void batchReplacesItsFilesWithTheSettings()
    {
        const QString file = fileWith("[S]\r\nA=1\r\n");
        const QString text = path(QStringLiteral("text.txt"));
        QVERIFY(writeBytes(text, "alt"));
        TIniBatch batch(file);
        // Two replacements of one file: only the later content is written.
        batch.ReplaceFile(text, "erst");
        batch.ReplaceFile(text, "neu");
        batch.ReplaceFile(path(QStringLiteral("zwei.txt")), "zwei");
        QVERIFY(!batch.IsEmpty());
        QCOMPARE(fileBytes(text), QByteArray("alt"));

        batch.Commit();
        QCOMPARE(fileBytes(text), QByteArray("neu"));
        QCOMPARE(fileBytes(path(QStringLiteral("zwei.txt"))), QByteArray("zwei"));
        QCOMPARE(fileBytes(file), QByteArray("[S]\r\nA=1\r\n")); // no key changed: the file is left alone
        QVERIFY(batch.IsEmpty());

        // A companion that cannot be written stops everything before the settings file is touched.
        const QString blocked = path(QStringLiteral("Ordner"));
        QVERIFY(QDir().mkpath(blocked));
        TIniBatch failing(file);
        failing.WriteString(kSettings, QStringLiteral("A"), QStringLiteral("2"));
        failing.ReplaceFile(text, "nie");
        // The target is a folder, so this replacement cannot be written.
        failing.ReplaceFile(blocked, "kein Ordner");
        QVERIFY_THROWS_EXCEPTION(AppError, failing.Commit());
        QCOMPARE(fileBytes(file), QByteArray("[S]\r\nA=1\r\n"));
        // Even the replacement of text.txt, queued before the failing one, has not been made.
        QCOMPARE(fileBytes(text), QByteArray("neu"));
        // The failed batch keeps its changes for another Commit.
        QVERIFY(!failing.IsEmpty());
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_ini_file.moc"
