/*
 * Checks the installed message file against kMessageKeys, the list of every key the program looks
 * up with its placeholder count, and against the msg/lbl literals found by scanning the source
 * tree, so that all three agree in both directions. Each key's text must exist in section DE, hold
 * exactly the listed number of "%s" and no other percent sign, and format cleanly through
 * FormatText. Further slots check the file's bytes (Windows-1252, CR LF, no byte-order mark) and
 * that values survive the reader's trimming and quote removal. They also check how GetMessageText
 * falls back to its default for a missing key, section or file. initTestCase runs first and stops
 * the run if the build did not place the file next to the test executable.
 */
#include "app/format.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/win1252.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One row of the key table: the key as plain C text, used both as a data-row name and, converted
// to QString, for lookups.
struct MessageKey
{
    // Matched case-insensitively against the file in installedFileHoldsNoOtherKeys, but
    // case-sensitively against source literals and the file's key list in
    // keysOfTheSourcesMatchTheFile.
    const char* key;
    int placeholders; // how many "%s" the caller formats into the text
};

// Every message key the program looks up, with whether its caller formats a value into it.
constexpr MessageKey kMessageKeys[] = {
    {"lblNewExportList", 0},
    {"lblRecords", 0},
    {"msgAmountDecimals", 1},
    {"msgAmountEmpty", 0},
    {"msgAmountNegative", 0},
    {"msgAmountNotNumber", 1},
    {"msgAmountSeparators", 1},
    {"msgAmountTooLarge", 1},
    {"msgAmountWhole", 0},
    {"msgAppExit", 0},
    {"msgCancelExport", 0},
    {"msgCarNoFailed", 0},
    {"msgClearExportTable", 0},
    {"msgConnectionClosed", 0},
    {"msgCopySearchResult", 0},
    {"msgDSDelete", 0},
    {"msgDefaultFolderFailed", 1},
    {"msgDurationNotInList", 0},
    {"msgEmptyFile", 0},
    {"msgExportCancel", 0},
    {"msgExportError", 0},
    {"msgExportListChanged", 1},
    {"msgExportListEmpty", 0},
    {"msgExportListNotSaved", 0},
    {"msgExportListNotSavedOpen", 0},
    {"msgExportListChangedOpen", 1},
    {"msgFTPServerFailed", 0},
    {"msgFileCreated", 1},
    {"msgFileNotFound", 1},
    {"msgFileOwerWrite", 1},
    {"msgFirstConnectError", 1},
    {"msgFolderNotFound", 1},
    {"msgFolderToDefault", 0},
    {"msgImageDBConnectError", 0},
    {"msgImageNamesTooLong", 1},
    {"msgImagesNotInFolder", 1},
    {"msgInsertImages", 0},
    {"msgLagerCheck", 0},
    {"msgListPartsRemoved", 1},
    {"msgLoadInfo", 0},
    {"msgLoadingSearchData", 0},
    {"msgMapFileChanged", 0},
    {"msgMapFileReload", 0},
    {"msgMapFileReset", 1},
    {"msgMapFileRestored", 0},
    {"msgMapFileSaved", 1},
    {"msgNoDBConnect", 0},
    {"msgNoDBConnectLocal", 0},
    {"msgNoDataFileFound", 1},
    {"msgNoDataFileSelected", 0},
    {"msgOrgMapFileFailed", 1},
    {"msgPartsAlreadyListed", 1},
    {"msgPartsCopied", 1},
    {"msgPasswordFailed", 0},
    {"msgPlaceholderCopied", 1},
    {"msgResetSetupParam", 0},
    {"msgSaveExportList", 0},
    {"msgSaveInfo", 0},
    {"msgSftpAcceptHostKey", 1},
    {"msgSftpHostKeyChanged", 1},
    {"msgSftpHostKeyUnknown", 1},
    {"msgSftpLoginFailed", 0},
    {"msgSpeed", 1},
    {"msgTimeRemaining", 1},
    {"msgTraderIdFailed", 0},
    {"msgTransferComplete", 1},
    {"msgUserNameFailed", 0},
    {"msgWrongDBVersion", 0},
    // Second start, database failures.
    {"msgAppNotAnswering", 0},
    {"msgDbFileMissing", 1},
    {"msgDbFileCut", 1},
    {"msgDbFileDamaged", 1},
    {"msgDbFileOtherVersion", 1},
    {"msgDbFileInUse", 1},
    {"msgDbServerUnreachable", 1},
    {"msgDbLoginRefused", 1},
    {"msgDbOpenFailed", 1},
    {"msgDbErrorDetail", 1},
    // The export dialog after its run: captions, what became of the file, a full disk.
    {"lblExportCancelled", 0},
    {"lblExportEmpty", 0},
    {"lblExportFailed", 0},
    {"lblExportFinished", 0},
    {"lblTransferCancelled", 0},
    {"lblTransferComplete", 0},
    {"lblTransferFailed", 0},
    {"msgDiskFull", 1},
    {"msgFileChanged", 1},
    {"msgFileNotCreated", 1},
    {"msgFileUnchanged", 1},
    {"msgFileWithoutArchive", 1},
    {"msgUploadFailed", 1},
    // Recovery copies of unsaved work after a crash.
    {"msgListRestored", 1},
    {"msgMappingRecoveryUnreadable", 2},
    {"msgMappingRecoveryWriteFailed", 1},
    {"msgRecoverList", 3},
    {"msgRecoverListFile", 1},
    {"msgRecoverListNoFile", 0},
    {"msgRecoverMapping", 2},
    {"msgRecoveryUnreadable", 2},
    {"msgRecoveryWriteFailed", 1},
    // The command line: its arguments, checks, password commands and answers.
    {"msgOptionTwice", 1},
    {"msgOptionTakesNoValue", 1},
    {"msgUnknownArgument", 1},
    {"msgOptionValueMissing", 1},
    {"msgOptionValueEmpty", 1},
    {"msgModeInvalid", 1},
    {"msgAcceptHostKeyWithoutUpload", 0},
    {"msgPasswordOptionsTogether", 0},
    {"msgOptionsExclusive", 2},
    {"msgProxyPasswordWithSection", 0},
    {"msgNoSectionGiven", 0},
    {"msgErrorLine", 1},
    {"msgAnsweredNo", 1},
    {"msgAnsweredCancel", 1},
    {"msgAnsweredRestore", 1},
    {"msgFolderChoiceRefused", 1},
    {"msgFileChoiceRefused", 1},
    {"msgSaveChoiceRefused", 1},
    {"msgServerChoiceRefused", 0},
    {"msgSettingsFileMissing", 1},
    {"msgUnknownFormat", 2},
    {"msgListIsFolder", 1},
    {"msgListNotAFile", 1},
    {"lblProxyPassword", 0},
    {"lblFtpPassword", 1},
    {"lblPasswordPrompt", 0},
    {"msgPasswordCancelled", 0},
    {"msgPasswordEmpty", 0},
    {"msgPasswordCharacters", 0},
    {"msgPasswordStored", 2},
    {"msgUploadCancelled", 1},
    {"msgNoExportFunction", 1},
    {"msgPartsDbUnreachable", 0},
    {"msgPartsDbUnreachableBecause", 1},
    {"msgFolderNotMade", 1},
    {"msgFileReplaced", 1},
    {"lblExportHelpHint", 0},
    // The export: writers, the run, the packer, the summary and the dialog.
    {"msgTemplateNotOpened", 2},
    {"msgTemplateEntryMissing", 2},
    {"msgTemplateEntryIncomplete", 2},
    {"msgCsvHtmlMissing", 0},
    {"msgNoFieldDelimiter", 1},
    {"msgQuoteAsDelimiter", 1},
    {"lblCreatingFile", 0},
    {"msgSnapshotNotWritten", 2},
    {"msgBadPropertyIds", 2},
    {"msgTemplateNotRead", 2},
    {"msgZipNotMade", 2},
    {"msgImageDbNotConnected", 0},
    {"msgFileMissing", 1},
    {"lblAddingImages", 0},
    {"lblPackingFiles", 0},
    {"lblSkipNoCategory", 0},
    {"msgSummary", 2},
    {"lblSummaryExportFile", 1},
    {"lblSummaryArchive", 1},
    {"msgFileNotWritten", 2},
    {"lblSkipNoShippingCosts", 0},
    {"lblSkipNoArticleWriter", 0},
    {"lblSkipUnknown", 1},
    {"msgSummaryOneSkipped", 2},
    {"lblCriterionColumn", 0},
    {"lblPlaceholderColumn", 0},
    {"lblCloseButton", 0},
    {"lblSkippedReportSuffix", 0},
    {"lblSkippedReportFilter", 0},
    // The upload engine.
    {"lblFtpServer", 0},
    {"lblSftpServer", 0},
    {"lblFtpAttempt", 2},
    {"lblFtpViaProxy", 1},
    {"msgFtpProxyServerMissing", 0},
    {"msgFtpsActiveModeOldCurl", 1},
    {"msgFtpCaFileNotFound", 1},
    {"msgSftpNotSupported", 1},
    {"msgSftpKeyFileNotFound", 1},
    {"msgSftpNoHostKeyToAccept", 0},
    {"msgSftpHostKeySaved", 2},
    {"msgFtpRetryWaiting", 3},
    {"msgFtpRetryCancelled", 0},
    {"msgFtpFileNameControlChars", 1},
    {"msgFtpProxyNotForSftp", 0},
    {"msgFtpConnectingViaProxy", 2},
    {"msgFtpConnecting", 1},
    {"msgFtpDisconnected", 0},
    {"msgFtpCancelledByUser", 0},
    {"msgFtpConnectFailed", 3},
    {"msgFtpTransferFailed", 3},
    {"msgFtpTransferDone", 0},
    {"msgFtpVerified", 1},
    {"msgFtpUnverified", 0},
    {"msgSftpHostKeyChangedDetail", 4},
    {"msgFtpTlsNegotiating", 0},
    {"msgFtpProxyConnecting", 1},
    {"msgFtpChangingFolder", 1},
    {"msgFtpSending", 1},
    {"msgFtpCheckingSize", 1},
    {"msgFtpRenaming", 1},
    {"msgFtpConnected", 1},
    {"msgFtpLoggedIn", 1},
    {"msgSftpHostKeyConfirmed", 1},
    {"msgSftpHostKeyAccepted", 1},
    {"msgSftpHostKeyChangedNote", 1},
    {"msgSftpHostKeyUnknownNote", 1},
    {"msgFtpLibraryFailed", 0},
    {"msgFtpSizeMismatch", 3},
    {"msgFtpSizeConfirmed", 1},
    {"msgFtpSizeUnknown", 0},
    {"msgFtpRenameFailed", 2},
    {"msgFtpServerReply", 1},
    {"msgFtpPartFileRemoved", 1},
    {"msgSftpNoHostKeyToSave", 0},
    {"msgSftpKnownHostsFolderFailed", 1},
    {"msgSftpKnownHostsUnreadable", 2},
    {"msgSftpKnownHostsUnwritable", 2},
    {"msgUploadLogFolderFailed", 1},
    {"msgUploadLogUnwritable", 2},
    {"msgUploadLogMissing", 1},
    {"msgUploadLogNotOpened", 1},
    {"msgFtpServerNameInvalid", 1},
    {"msgFtpPortInvalid", 2},
    {"msgFtpHostUnknown", 0},
    {"msgFtpHostUnreachable", 0},
    {"msgFtpTimeout", 0},
    {"msgSftpKeyLoginRefused", 0},
    {"msgFtpLoginRefused", 0},
    {"msgFtpProxyLoginRefused", 0},
    {"msgFtpProxyTargetFailed", 1},
    {"msgFtpFolderMissing", 1},
    {"msgSftpWriteRefused", 1},
    {"msgFtpFolderInaccessible", 1},
    {"msgFtpAccessDenied", 0},
    {"msgFtpStoreRefused", 0},
    {"msgFtpNoTls", 0},
    {"msgFtpCertificateRefused", 0},
    {"msgFtpTlsFailed", 0},
    {"msgFtpCaFileBad", 0},
    {"msgFtpActiveModeFailed", 0},
    {"msgFtpPassiveModeFailed", 0},
    {"msgSftpFailed", 0},
    {"msgSftpNoCommonMethod", 0},
    {"msgFtpReadFailed", 1},
    {"msgFtpConnectionBroken", 0},
    {"msgFtpErrorCode", 2},
    // Helpers of the application frame: formatting, settings and layout files, output targets, version values.
    {"lblInfoNotAvailable", 0},
    {"msgCannotWriteIn", 1},
    {"msgCannotWriteInReason", 2},
    {"msgFormatInvalid", 1},
    {"msgNotAnInteger", 1},
    {"msgTargetIsFolder", 1},
    {"msgTargetNotRegular", 1},
    {"msgTargetNotWritable", 2},
    {"msgTempFileNotCreated", 2},
    // Files that cannot be opened, created, read or written.
    {"msgFileNotCreatedReason", 2},
    {"msgFileNotOpened", 2},
    {"msgFileNotRead", 2},
        // The in-memory table, its fields and its tab-separated files.
    {"msgCalcFieldOutsideCalc", 1},
    {"msgFieldDuplicate", 1},
    {"msgFieldManagedByTable", 1},
    {"msgFieldNotDate", 2},
    {"msgFieldNotFound", 1},
    {"msgFieldNotInteger", 2},
    {"msgFieldNotNumber", 2},
    {"msgFieldNotSortable", 1},
    {"msgFieldReadOnly", 1},
    {"msgFieldValueOutOfRange", 2},
    {"msgFieldValueTooLarge", 2},
    {"msgFieldWidthFixed", 1},
    {"msgRecordTooLarge", 0},
    {"msgTableColumnsWhileOpen", 0},
    {"msgTableNoRecord", 1},
    {"msgTableNoRecordToDelete", 0},
    {"msgTableNoRecordToEdit", 0},
    {"msgTableNotEditing", 0},
    {"msgTableNotOpen", 0},
    {"msgTableNotWritten", 1},
    {"msgTableSwapColumns", 0},
    {"msgTextFieldNeedsWidth", 1},
    {"msgTextFileLineError", 3},
    {"msgTextFileTooManyValues", 4},
    // Export list files: what a damaged or cut-off list reports.
    {"msgListBadColumnCount", 0},
    {"msgListBadColumnName", 0},
    {"msgListBadColumnSize", 1},
    {"msgListBadDate", 1},
    {"msgListBadNumber", 1},
    {"msgListDamaged", 1},
    {"msgListDataIncorrect", 0},
    {"msgListEndInColumn", 0},
    {"msgListEndInColumnCount", 0},
    {"msgListEndInColumnName", 0},
    {"msgListEndInId", 0},
    {"msgListEndInValue", 0},
    {"msgListEndInVersion", 0},
    {"msgListNegativeLength", 1},
    {"msgListNotAList", 0},
    {"msgListNotLoaded", 2},
    {"msgListNotWritten", 1},
    {"msgListRowsWithoutColumns", 0},
    {"msgListUnknownColumnType", 1},
    {"msgListUnknownVersion", 0},
    {"msgListValueOutOfRange", 1},
    // The database layer and the image export from the database.
    {"msgDbColumnNameNotPlain", 1},
    {"msgDbConfigNoDatabase", 0},
    {"msgDbNotConnected", 0},
    {"msgDbParamNotFound", 1},
    {"msgDbParamTooLong", 2},
    {"msgDbParamType", 1},
    {"msgDbParamsMismatch", 0},
    {"msgDbProcName", 1},
    {"msgDbProcNoParam", 2},
    {"msgDbTableNameNotPlain", 1},
    {"msgImageNotWritten", 2},
    // Why a recovery copy cannot be read.
    {"msgMappingCopyBadLine", 1},
    {"msgMappingCopyIncomplete", 0},
    {"msgMappingCopyNoAssignments", 0},
    {"msgRecoveryDataDamaged", 0},
    {"msgRecoveryIndexDamaged", 0},
    {"msgRecoveryIndexTooLarge", 0},
    // Support files of the formats and the export folder.
    {"msgChoiceListMissing", 1},
    {"msgChoiceListNotRead", 2},
    {"msgExportFolderNotCreated", 1},
    {"msgTitleFieldsEmpty", 1},
    {"msgTitleFieldsMissing", 1},
    {"msgTitleFieldsNotRead", 2},
    // The category mapping editor.
    {"lblCategoryInvalid", 0},
    {"lblCategoryMissing", 0},
    {"lblMarketplaceCategories", 1},
    {"lblMarketplaceCategory", 1},
    // Labels of the stock yard range, for parts and for vehicle places.
    {"lblPlaceTo", 0},
    {"lblStockPlace", 0},
    {"lblStockPlaceFrom", 0},
    {"lblStockShelf", 0},
    {"lblYardNumber", 0},
    {"lblYardPlace", 0},
    {"lblYardRow", 0},
    // Captions of the message dialog kinds and of their answer buttons.
    {"lblDiscardButton", 0},
    {"lblErrorCaption", 0},
    {"lblInfoCaption", 0},
    {"lblQuestionCaption", 0},
    {"lblRestoreButton", 0},
    {"lblSaveButton", 0},
    // Captions and tooltips the windows set in code.
    {"lblChooseCategory", 0},
    {"lblChooseImages", 0},
    {"lblChooseServer", 0},
    {"lblReplaceDesignation", 0},
    {"lblSelectFolder", 0},
};

// The message file is looked up next to the running test binary, not in the source tree, so the
// tests check the copy the build installs.
QString installedMessageFile()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/hvPTLStr.ini");
}

// The text GetMessageText returns when a key or file is missing; comparing against it is how the
// tests tell a found entry from the fallback.
QString noMessage()
{
    return QString::fromUtf16(kNoMessageText);
}

// An unopenable file yields an empty array, which callers then catch through their own checks,
// such as the isEmpty check in installedFileIsWindows1252WithCrLf.
QByteArray readBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/**
 * Every message key that a string literal in the program's sources names, with
 * the first place it was found. A function that picks one of several keys
 * returns them as literals, so those count too. Comment lines do not count, and
 * neither do widget object names, which follow the same "lbl" convention.
 */
QMap<QString, QString> keysUsedInSources(const QString& folder)
{
    // Matches a quoted literal made of msg or lbl, an uppercase letter and more name characters,
    // e.g. "msgAppExit" captures msgAppExit while "message" is skipped; the closing quote must
    // follow the name directly, so "msgFoo %1" is not taken.
    static const QRegularExpression literal(QStringLiteral("\"((?:msg|lbl)[A-Z][A-Za-z0-9_]*)\""));
    // Applied to the text before a match: it matches when that text ends in setObjectName( with an
    // optional QStringLiteral(, so the literal is an object name and not a message key.
    static const QRegularExpression objectName(QStringLiteral("setObjectName\\(\\s*(QStringLiteral\\(\\s*)?$"));
    QMap<QString, QString> used;
    QDirIterator it(
        folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString fileName = it.next();
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            // An unreadable file is recorded under a marker key instead of being skipped silently;
            // keysOfTheSourcesMatchTheFile fails on that marker and prints the file name.
            used.insert(QStringLiteral("<unreadable>"), fileName);
            continue;
        }
        // Split on LF only; with CR LF files each line keeps a trailing CR, which trimmed()
        // removes for the comment check and which the literal pattern does not touch.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QString& line = lines[n];
            // A comment line; "*error = …" is code.
            const QString code = line.trimmed();
            // Only whole comment lines are skipped, judged by their first characters after
            // trimming; a line starting with "*error" is code because only "*" alone or "* "
            // counts as a comment continuation.
            if (code.startsWith(QLatin1String("//")) || code.startsWith(QLatin1String("/*"))
                || code == QLatin1String("*") || code.startsWith(QLatin1String("* "))
                || code.startsWith(QLatin1String("*/"))) {
                continue;
            }
            // Every literal on a line is taken, so a line that picks one of two keys with ?:
            // records both.
            for (const QRegularExpressionMatch& m : literal.globalMatch(line)) {
                // line.left(capturedStart) is everything before the opening quote, so for
                // setObjectName(QStringLiteral("lblLoadError")) the prefix ends in QStringLiteral(
                // and the anchored pattern matches.
                if (objectName.match(line.left(m.capturedStart())).hasMatch()) {
                    continue;
                }
                // The first occurrence wins: the place kept is the first file and line the
                // iterator reached, with n + 1 turning the zero-based index into a line number.
                if (!used.contains(m.captured(1))) {
                    used.insert(m.captured(1), QStringLiteral("%1:%2").arg(fileName).arg(n + 1));
                }
            }
        }
    }
    return used;
}

// QVERIFY2 and QCOMPARE return from this helper, not from the calling test, so a failed write
// records the failure while the caller goes on.
void writeBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other slots; a failure here makes QtTest skip the remaining test functions,
    // so a missing installed file gives one clear message instead of a failure per key.
    void initTestCase()
    {
        QVERIFY2(QFile::exists(installedMessageFile()),
                 qPrintable(installedMessageFile() + QStringLiteral(" is missing: the build copies data/ there")));
    }

    // One data row per table entry, named after its key, so a failure names the offending key.
    void installedTextOfEveryKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("placeholders");
        for (const MessageKey& k : kMessageKeys) {
            QTest::newRow(k.key) << QString::fromUtf8(k.key) << k.placeholders;
        }
    }

    void installedTextOfEveryKey()
    {
        QFETCH(QString, key);
        QFETCH(int, placeholders);
        const QString text = GetMessageText(installedMessageFile(), key);
        // A missing key comes back as the default text rather than as an empty string, so this
        // comparison is what detects it.
        QVERIFY2(text != noMessage(), "key missing from the message file");
        QVERIFY(!text.trimmed().isEmpty());
        // Counts non-overlapping "%s"; an entry listed with 2, such as msgOptionsExclusive, needs
        // exactly two.
        QCOMPARE(text.count(QStringLiteral("%s")), placeholders);
        QString rest = text;
        // With every "%s" removed, any percent sign left would be another directive or an escaped
        // "%%" that the count above cannot see.
        rest.remove(QStringLiteral("%s"));
        QVERIFY2(!rest.contains(QLatin1Char('%')), qPrintable(text)); // no other placeholder, no "%%"
        // The caller's formatting succeeds, and each value shows exactly where its placeholder is.
        QVariantList values;
        for (int i = 0; i < placeholders; ++i) {
            // Distinct markers <WERT0>, <WERT1>, and so on let the count below confirm that every
            // value reached the output; a text with one "%s" and one value must show <WERT0> once.
            values.append(QStringLiteral("<WERT%1>").arg(i));
        }
        const QString formatted = FormatText(text, values);
        QCOMPARE(formatted.count(QStringLiteral("<WERT")), placeholders);
    }

    void installedFileHoldsNoOtherKeys()
    {
        // Keys are compared lower-cased, so a file key differing from the table only in case
        // passes here; the exact spelling is checked in keysOfTheSourcesMatchTheFile.
        QSet<QString> expected;
        for (const MessageKey& k : kMessageKeys) {
            expected.insert(QString::fromUtf8(k.key).toLower());
        }
        const TIniFile ini(installedMessageFile());
        // The file must hold exactly one section, DE, the only one GetMessageText reads, as
        // missingKeyOrFileGivesTheDefault shows.
        QCOMPARE(ini.ReadSections(), QStringList{QStringLiteral("DE")});
        QSet<QString> found;
        for (const QString& key : ini.ReadSection(QStringLiteral("DE"))) {
            // Stops at the first key not in the table; duplicate file keys collapse in the set, so
            // the final comparison only proves both sides hold the same names.
            QVERIFY2(expected.contains(key.toLower()), qPrintable(QStringLiteral("unexpected key ") + key));
            found.insert(key.toLower());
        }
        // Together with the loop this matches file and table both ways: nothing extra and nothing
        // missing.
        QCOMPARE(found, expected);
    }

    void keysOfTheSourcesMatchTheFile()
    {
        // PORTELO_SOURCE_DIR is a build-time macro giving the source folder; the scan reads the
        // sources on disk when the test runs.
        const QString sources = QString::fromUtf8(PORTELO_SOURCE_DIR);
        QVERIFY2(QFileInfo(sources).isDir(), qPrintable(sources));
        const QMap<QString, QString> used = keysUsedInSources(sources);
        QVERIFY2(!used.contains(QStringLiteral("<unreadable>")),
                 qPrintable(used.value(QStringLiteral("<unreadable>"))));
        // Found where they are used directly, and where a function returns one of several keys.
        QVERIFY(used.contains(QStringLiteral("msgAppExit")));
        QVERIFY(used.contains(QStringLiteral("msgDbFileInUse")));
        QVERIFY(!used.contains(QStringLiteral("lblLoadError"))); // a label's object name, not a key

        // Exact, case-sensitive names of the table, unlike the lower-cased set of
        // installedFileHoldsNoOtherKeys.
        QSet<QString> table;
        for (const MessageKey& k : kMessageKeys) {
            table.insert(QString::fromUtf8(k.key));
        }
        // QStringList::contains below compares case-sensitively, so a source literal must match
        // the file's spelling exactly.
        const QStringList installed = TIniFile(installedMessageFile()).ReadSection(QStringLiteral("DE"));
        QStringList missing;
        // Problems are collected rather than failing at the first, so one run lists every mismatch
        // with the file and line where the key was found.
        for (auto it = used.cbegin(); it != used.cend(); ++it) {
            if (!installed.contains(it.key())) {
                missing.append(it.key() + QStringLiteral(" (") + it.value()
                               + QStringLiteral(") is not in the message file"));
            }
            if (!table.contains(it.key())) {
                missing.append(it.key() + QStringLiteral(" (") + it.value()
                               + QStringLiteral(") is not in kMessageKeys"));
            }
        }
        // The reverse direction: each key of the file must appear as a literal somewhere in the
        // sources, so texts nobody uses are reported too.
        for (const QString& key : installed) {
            if (!used.contains(key)) {
                missing.append(key + QStringLiteral(" of the message file is used nowhere in the sources"));
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }

    void installedFileIsWindows1252WithCrLf()
    {
        // Raw bytes, since decoding first would hide the encoding this slot checks.
        const QByteArray bytes = readBytes(installedMessageFile());
        QVERIFY(!bytes.isEmpty());
        QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), "byte-order mark");
        // The round trip through decoder and encoder must reproduce every byte, which holds only
        // if each byte maps to a character and back.
        QCOMPARE(encodeWin1252(decodeWin1252(bytes)), bytes);
        // Umlauts are single bytes; a UTF-8 file would not decode like this.
        QVERIFY(bytes.contains("\xE4")); // ä
        QVERIFY(bytes.contains("\xFC")); // ü
        // A strict UTF-8 decoder must report an error: a single-byte umlaut such as the ones
        // checked above is no valid UTF-8 sequence, while a file saved as UTF-8 would decode
        // without error and fail here.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString asUtf8 = utf8(bytes);
        Q_UNUSED(asUtf8);
        QVERIFY2(utf8.hasError(), "the file is UTF-8, not Windows-1252");
        const QString text = decodeWin1252(bytes);
        // Signs typical of UTF-8 text read as Windows-1252, where a two-byte umlaut shows as Ã
        // plus another character, or of a replacement character left by an earlier conversion.
        for (const QString& sign : {QStringLiteral("Ã"), QStringLiteral("Â"), QStringLiteral("\uFFFD")}) {
            QVERIFY2(!text.contains(sign), qPrintable(QStringLiteral("UTF-8 residue ") + sign));
        }
        // These five byte values have no character in Windows-1252, so finding one means the file
        // holds something else.
        for (const char undefined : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'}) {
            QVERIFY2(!bytes.contains(undefined), "byte undefined in Windows-1252");
        }
        // Every line ends in CR LF, and no other control character appears.
        QVERIFY(bytes.endsWith("\r\n"));
        // Walks every byte once: a CR must be followed by LF and an LF preceded by CR, so lone
        // line ends of either kind fail, and every other byte below 0x20, tab included, fails too.
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const uchar b = static_cast<uchar>(bytes[i]);
            if (b == '\r') {
                QVERIFY2(i + 1 < bytes.size() && bytes[i + 1] == '\n', "CR without LF");
            } else if (b == '\n') {
                QVERIFY2(i > 0 && bytes[i - 1] == '\r', "LF without CR");
            } else {
                QVERIFY2(b >= 0x20, qPrintable(QStringLiteral("control byte at %1").arg(i)));
            }
        }
    }

    void installedValuesSurviveTheReader()
    {
        // The settings-file reader trims values and drops one pair of enclosing
        // quotes; a text that relies on either would read back differently. A
        // text that itself starts and ends with the same quote is therefore
        // written in double quotes, which the reader removes.
        const QStringList lines = decodeWin1252(readBytes(installedMessageFile())).split(QStringLiteral("\r\n"));
        // Counts key=value lines so the final check can compare with the table size; the [DE]
        // header and the empty piece after the last CR LF have no '=' and are skipped.
        int entries = 0;
        for (const QString& line : lines) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0) {
                continue;
            }
            ++entries;
            // Only the first '=' splits the line, so a text may contain '=' itself.
            const QString value = line.mid(eq + 1);
            // Spaces at either end of the raw value would be trimmed away by the reader, so the
            // text shown would differ from the file.
            QVERIFY2(value == value.trimmed(), qPrintable(line));
            const auto enclosed = [](const QString& text) {
                return text.size() >= 2 && (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\''))
                       && text.back() == text.front();
            };
            // For example "'Ja'" in the file gives 'Ja' once one pair of enclosing quotes is
            // dropped, which is the form the reader returns.
            const QString text = enclosed(value) ? value.mid(1, value.size() - 2) : value;
            if (text != value) {
                QVERIFY2(value.front() == QLatin1Char('"') && enclosed(text), qPrintable(line)); // quoted only for that
            }
            QVERIFY2(text == text.trimmed(), qPrintable(line));
            // A full lookup per entry compares what the program would show with the text derived
            // above.
            QCOMPARE(GetMessageText(installedMessageFile(), line.left(eq)), text);
        }
        // Equal only when the file has exactly one '=' line per table entry, so a duplicated key
        // line fails here even though the key sets of installedFileHoldsNoOtherKeys would still
        // match.
        QCOMPARE(entries, int(std::size(kMessageKeys)));
    }

    void combinedMessagesAreSentences()
    {
        const QString file = installedMessageFile();
        // Two messages shown one after the other must read as two sentences: the folder path
        // appears, the first part ends in a period or exclamation mark, and the second starts with
        // an uppercase letter.
        const QString folder = FormatText(GetMessageText(file, QStringLiteral("msgFolderNotFound")),
                                          QStringLiteral("/daten/Export/Motoso/"))
                               + QLatin1Char(' ') + GetMessageText(file, QStringLiteral("msgFolderToDefault"));
        QVERIFY2(folder.contains(QStringLiteral("/daten/Export/Motoso/")), qPrintable(folder));
        // \S keeps the joined text from starting with a space, "[.!] \p{Lu}" is the sentence
        // border, and the final [.!] ends the second message.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\S.*[.!] \\p{Lu}.*[.!]$")).match(folder).hasMatch(),
                 qPrintable(folder));
        // The progress line nests three formats: the time with %2d fields gives " 0: 1: 5" for 0,
        // 1 and 5, msgTimeRemaining takes that, and the result is appended to the speed before
        // msgSpeed formats it.
        const QString status =
            FormatText(GetMessageText(file, QStringLiteral("msgSpeed")),
                       QStringLiteral("12.34 KB/s ")
                           + FormatText(GetMessageText(file, QStringLiteral("msgTimeRemaining")),
                                        FormatText(QStringLiteral("%2d:%2d:%2d"), QVariantList{0, 1, 5})));
        // The end check also proves that msgSpeed and msgTimeRemaining put their placeholder last,
        // since the time must finish the line.
        QVERIFY2(status.contains(QStringLiteral("12.34 KB/s")) && status.endsWith(QStringLiteral(" 0: 1: 5")),
                 qPrintable(status));
    }

    void missingKeyOrFileGivesTheDefault()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("hvPTLStr.ini"));
        // msgOther only in section EN and msgDa only in DE separate the cases below.
        writeBytes(file, "[EN]\r\nmsgOther=englisch\r\n[DE]\r\nmsgDa=vorhanden\r\n");
        QCOMPARE(GetMessageText(file, QStringLiteral("msgDa")), QStringLiteral("vorhanden"));
        QCOMPARE(GetMessageText(file, QStringLiteral("msgFehlt")), noMessage());
        QCOMPARE(GetMessageText(file, QStringLiteral("msgOther")), noMessage()); // only section DE counts
        // A real file without the key and a file that does not exist both give the default rather
        // than an error.
        QCOMPARE(GetMessageText(installedMessageFile(), QStringLiteral("msgGibtEsNicht")), noMessage());
        QCOMPARE(GetMessageText(dir.filePath(QStringLiteral("fehlt.ini")), QStringLiteral("msgAppExit")), noMessage());
        // Pins the default text, since several tests compare against it.
        QCOMPARE(noMessage(), QStringLiteral("Keine Meldung vorhanden !!!"));
        // Formatting the default drops the value instead of failing.
        QCOMPARE(FormatText(GetMessageText(file, QStringLiteral("msgFileCreated")), QStringLiteral("a.xml")),
                 noMessage());
    }

    // A byte-order mark before the first section header must not hide [DE]: the key is still
    // found.
    void fileSavedWithByteOrderMark()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("hvPTLStr.ini"));
        writeBytes(file, "\xEF\xBB\xBF[DE]\r\nmsgDa=vorhanden\r\n");
        QCOMPARE(GetMessageText(file, QStringLiteral("msgDa")), QStringLiteral("vorhanden"));
    }

    // No cache is kept between lookups: a rewritten file is seen at the next call, and a deleted
    // one falls back to the default.
    void editedFileTakesEffectAtTheNextLookup()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("hvPTLStr.ini"));
        QVERIFY(QFile::copy(installedMessageFile(), file));
        const QString before = GetMessageText(file, QStringLiteral("msgExportCancel"));
        QCOMPARE(before, GetMessageText(installedMessageFile(), QStringLiteral("msgExportCancel")));

        QByteArray bytes = readBytes(file);
        // The line is built from the encoded text so it matches the file's bytes exactly, umlauts
        // included, with no space around '='.
        const QByteArray oldLine = "msgExportCancel=" + encodeWin1252(before);
        QVERIFY(bytes.contains(oldLine));
        // \xFC is ü in Windows-1252, so the expected text below reads über; the literal is split
        // after the escape because b and e are hex digits and would otherwise extend it.
        bytes.replace(oldLine,
                      "msgExportCancel=Export gestoppt \xFC"
                      "ber Abbrechen.");
        writeBytes(file, bytes);
        QCOMPARE(GetMessageText(file, QStringLiteral("msgExportCancel")),
                 QStringLiteral("Export gestoppt über Abbrechen."));

        // Removing the copy shows that a vanished file is handled at each lookup, not remembered
        // from an earlier one.
        QVERIFY(QFile::remove(file));
        QCOMPARE(GetMessageText(file, QStringLiteral("msgExportCancel")), noMessage());
    }
};

// Runs without a GUI application; the QCoreApplication it creates still provides
// applicationDirPath for installedMessageFile.
QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
