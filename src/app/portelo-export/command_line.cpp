/*
 * Parses the arguments of the export command into an ExportCommand in one pass from left to right,
 * then checks how the options combine. Each argument is split into a name and a value, a repeated
 * option is refused, and the name picks either a boolean flag or a string field of the command.
 * The first problem found sets error to a German message and ends the parse with false; on success
 * error is left untouched. ExportHelpText returns fixed German usage text, whose exit codes 0, 3
 * to 7 and 64 are the values of ExitCode.
 */
#include "command_line.h"

#include "app/messages.h"

bool ParseExportCommand(const QStringList& arguments, ExportCommand& command, QString& error)
{
    // Reset first so that no field from an earlier parse survives into this one.
    command = ExportCommand();
    // Lets the exclusivity error name an offending option; --section is never stored here because
    // the password command needs it too.
    QString exportOption; // the last option that only an export uses
    QStringList given;    // options seen so far: each may be given once
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        QString value;
        bool hasValue = false;
        // "--section=Motoso" and "--section Motoso" are both accepted.
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        // Only "--" options are split, and only at the first '=': "--section=Motoso" gives name
        // "--section" and value "Motoso", "--section=" gives an empty value that is refused below,
        // and "-h=x" stays whole and ends as an unknown argument.
        if (name.startsWith(QLatin1String("--")) && equals > 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
            hasValue = true;
        }
        // Help is matched before the duplicate check, so it may be repeated; parsing goes on, and
        // later errors are still reported.
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            command.help = true;
            continue;
        }
        // A second value for one option is a typing error in a script, not "the last one wins".
        if (name.startsWith(QLatin1String("--"))) {
            // Keyed on the name after splitting, so "--list a --list=b" counts as given twice.
            if (given.contains(name)) {
                error = MessageText("msgOptionTwice", name);
                return false;
            }
            given.append(name);
        }
        bool* flag = nullptr;
        if (name == QLatin1String("--upload")) {
            flag = &command.upload;
        } else if (name == QLatin1String("--accept-host-key")) {
            flag = &command.acceptHostKey;
        } else if (name == QLatin1String("--set-ftp-password")) {
            flag = &command.setFtpPassword;
        } else if (name == QLatin1String("--set-proxy-password")) {
            flag = &command.setProxyPassword;
        }
        if (flag != nullptr) {
            // A flag written with a value, such as "--upload=1", is refused.
            if (hasValue) {
                error = MessageText("msgOptionTakesNoValue", name);
                return false;
            }
            *flag = true;
            continue;
        }
        QString* target = nullptr;
        QString modeText;
        if (name == QLatin1String("--section")) {
            target = &command.section;
        } else if (name == QLatin1String("--output")) {
            target = &command.output;
        } else if (name == QLatin1String("--list")) {
            target = &command.list;
        } else if (name == QLatin1String("--report")) {
            target = &command.report;
        } else if (name == QLatin1String("--mode")) {
            // The mode is collected as text and only stored in command.mode once it has been
            // checked below.
            target = &modeText;
        } else {
            // Any other name, including a bare word or a single-dash option other than -h, is
            // reported as it was typed.
            error = MessageText("msgUnknownArgument", arguments.at(i));
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                error = MessageText("msgOptionValueMissing", name);
                return false;
            }
            // The next argument is taken as the value as it stands, even when it starts with "--":
            // "--output --upload" makes the output file "--upload".
            value = arguments.at(++i);
        }
        if (value.isEmpty()) {
            error = MessageText("msgOptionValueEmpty", name);
            return false;
        }
        *target = value;
        // Compares pointers to pick out --section; every other value option, --mode and --report
        // among them, counts as export-only.
        if (target != &command.section) {
            exportOption = name;
        }
        if (target == &modeText) {
            // Only the exact texts "0", "1" and "2" pass, so "00" or " 1" is refused and toInt
            // below cannot fail.
            if (modeText != QLatin1String("0") && modeText != QLatin1String("1") && modeText != QLatin1String("2")) {
                error = MessageText("msgModeInvalid", modeText);
                return false;
            }
            command.mode = modeText.toInt();
        }
    }
    // --upload is named in the exclusivity error whenever it was given, wherever it appears among
    // the arguments.
    if (command.upload) {
        exportOption = QStringLiteral("--upload");
    }
    // Checked before the password rules, so a password option together with --accept-host-key
    // reports this message.
    if (command.acceptHostKey && !command.upload) {
        error = MessageText("msgAcceptHostKeyWithoutUpload");
        return false;
    }
    if (command.setFtpPassword || command.setProxyPassword) {
        const QString option =
            command.setFtpPassword ? QStringLiteral("--set-ftp-password") : QStringLiteral("--set-proxy-password");
        // With both password options this message wins over the exclusivity check.
        if (command.setFtpPassword && command.setProxyPassword) {
            error = MessageText("msgPasswordOptionsTogether");
            return false;
        }
        // "--section X --set-ftp-password --output f" fails here, naming "--set-ftp-password" and
        // "--output".
        if (!exportOption.isEmpty()) {
            error = MessageText("msgOptionsExclusive", QVariantList{option, exportOption});
            return false;
        }
        // The proxy password belongs to [Settings], so a section given with it is refused.
        if (command.setProxyPassword && !command.section.isEmpty()) {
            error = MessageText("msgProxyPasswordWithSection");
            return false;
        }
    }
    // Help alone is enough and returns true with no section; every other use needs one except the
    // proxy password, so --set-ftp-password also needs --section.
    if (!command.help && !command.setProxyPassword && command.section.isEmpty()) {
        error = MessageText("msgNoSectionGiven");
        return false;
    }
    return true;
}

QString ExportHelpText()
{
    return QStringLiteral(
        "Aufruf: portelo-export --section NAME [--output DATEI] [--list DATEI] [--mode 0|1|2] [--upload]\n"
        "                      [--accept-host-key] [--report DATEI]\n"
        "        portelo-export --section NAME --set-ftp-password\n"
        "        portelo-export --set-proxy-password\n"
        "\n"
        "Erstellt eine Exportdatei für einen Teilemarktplatz ohne Bedienung am Bildschirm,\n"
        "mit denselben Einstellungen, Hilfsdateien und derselben Datenbankverbindung wie das\n"
        "Programm Portelo (hvPTL.ini im Programm- bzw. Datenordner). Alle Meldungen und\n"
        "der Fortschritt erscheinen auf der Standardfehlerausgabe.\n"
        "\n"
        "Optionen:\n"
        "  --section NAME  das Exportformat, wie es im Abschnitt [ExportFormat] der\n"
        "                  Einstellungen steht (z. B. Motoso, Zedor, AutoteilePlus,\n"
        "                  Teilehaber, ATM).\n"
        "  --output DATEI  die Exportdatei. Ohne Angabe: Exportordner des Formats\n"
        "                  (ExportPath) + \"unbenannt.\" + Dateiendung des Formats.\n"
        "                  Eine vorhandene Datei wird ohne Rückfrage ersetzt.\n"
        "  --list DATEI    exportiert eine gespeicherte Exportliste (Lagerdaten, *.dat)\n"
        "                  statt des gesamten Lagers. Teile, die nicht mehr am Lager\n"
        "                  sind, werden vorher entfernt; die Preise der Liste sind\n"
        "                  Bruttopreise.\n"
        "                  Ohne --list wird das gesamte Lager exportiert, gefiltert nach\n"
        "                  den Einstellungen minPrice, bruttoPrice und InStockOnly\n"
        "                  (Nettopreise aus der Datenbank).\n"
        "  --mode 0|1|2    Art der Übertragung bei BMEcat-Formaten: 0 neuer Katalog\n"
        "                  (Standard), 1 Aktualisierung, 2 Preisaktualisierung.\n"
        "  --upload        überträgt die erstellte Datei (bzw. das ZIP-Archiv, wenn das\n"
        "                  Format packt) anschließend per FTP mit den FTP-Einstellungen\n"
        "                  des Formats an den Server des Portals. Nach der Übertragung\n"
        "                  wird die Größe der Datei auf dem Server mit der lokalen\n"
        "                  verglichen; eine Abweichung ist ein Fehler. Mit\n"
        "                  ftpAtomicUpload=1 geht die Datei als NAME.part hoch und wird\n"
        "                  erst nach der Prüfung umbenannt; nach einem Fehler oder Abbruch\n"
        "                  wird NAME.part wieder entfernt. Bricht die Verbindung ab, kommt\n"
        "                  sie nicht zustande, läuft die Zeit ab oder antwortet der Server\n"
        "                  mit \"später versuchen\" (4xx), wird es ftpRetries-mal (Standard 2)\n"
        "                  im Abstand von ftpRetryDelay Sekunden (Standard 30) erneut\n"
        "                  versucht, nie nach einer abgewiesenen Anmeldung, einem fehlenden\n"
        "                  Ordner oder einem nicht bestätigten Zertifikat. Jeder Versuch\n"
        "                  steht als eine Zeile in Logs/upload-JJJJ-MM.log im Datenordner.\n"
        "  --accept-host-key\n"
        "                  nur mit --upload und SFTP: nimmt den Hostschlüssel des Servers\n"
        "                  an, wenn er noch nicht in der Datei der bekannten SSH-Server\n"
        "                  (sftpKnownHosts, sonst known_hosts im Datenordner) steht, und\n"
        "                  trägt ihn dort ein. Für die erste Übertragung zu einem neuen\n"
        "                  Server; vergleichen Sie den ausgegebenen Fingerabdruck mit dem\n"
        "                  des Betreibers. Ein geänderter Schlüssel wird immer abgelehnt.\n"
        "  --report DATEI  schreibt die Lagernummern der Teile, die nicht exportiert\n"
        "                  wurden, mit dem Grund in eine CSV-Datei (Spalten \"Lager-Nr.\"\n"
        "                  und \"Grund\", getrennt durch \";\", Zeichensatz Windows-1252).\n"
        "                  Eine vorhandene Datei wird ersetzt.\n"
        "  --set-ftp-password\n"
        "                  liest ein Passwort von der Standardeingabe (eine Zeile; am\n"
        "                  Terminal ohne Anzeige) und speichert es verschleiert als\n"
        "                  FTP-Passwort (ftpPassword) des Formats --section. Es wird\n"
        "                  nichts exportiert. Verschleiert heißt: das Passwort steht\n"
        "                  nicht lesbar in der Datei, ist aber nicht verschlüsselt;\n"
        "                  wer die Einstellungsdatei lesen kann, kann es wiederherstellen.\n"
        "                  Schützen Sie die Datei deshalb mit Dateirechten.\n"
        "  --set-proxy-password\n"
        "                  ebenso für das Passwort des FTP-Proxys (ProxyPassword im\n"
        "                  Abschnitt [Settings]).\n"
        "  --help          zeigt diese Hilfe.\n"
        "\n"
        "Nach dem Export erscheint eine Zusammenfassung: die Zahl der geschriebenen\n"
        "Artikel, die übersprungenen Teile nach Grund und die Größe der Exportdatei\n"
        "und des ZIP-Archivs.\n"
        "\n"
        "Strg+C und das Signal SIGTERM brechen den Export oder die Übertragung ab wie die\n"
        "Schaltfläche \"Abbrechen\"; eine vorhandene Exportdatei bleibt dann unverändert.\n"
        "Rückfragen werden nicht gestellt: wo das Programm fragen würde, wird die Meldung\n"
        "ausgegeben und \"Nein\" gewählt.\n"
        "\n"
        "Rückgabewerte:\n"
        "   0  die Datei wurde erstellt (und übertragen, wenn --upload angegeben ist),\n"
        "      bzw. das Passwort wurde gespeichert\n"
        "   3  es wurde nichts exportiert\n"
        "   4  der Export oder die Übertragung wurde abgebrochen\n"
        "   5  die Teiledatenbank ist nicht erreichbar\n"
        "   6  der Export (bzw. das Speichern des Passworts oder des Berichts von\n"
        "      --report) ist fehlgeschlagen\n"
        "   7  die Übertragung ist fehlgeschlagen\n"
        "  64  falsche Argumente\n");
}
