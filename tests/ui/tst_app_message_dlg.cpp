/*
 * Tests the application's message dialog, both on its own and through QtUserInteraction: the
 * caption and buttons of each kind, the answer each button or key gives, text shown plainly and
 * never clipped, and one dialog per message. The static Show and the interaction calls run
 * modally, so a test first queues handlers on a ModalDriver. Each handler receives the next dialog
 * that appears and must close it, or the call never returns. Afterwards the tests check the
 * captions and texts the driver recorded, and that it reports nothing pending or unexpected.
 */
#include "app/app_message_dlg.h"
#include "app/qt_user_interaction.h"
#include "modal_driver.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Delivers only a key press, synchronously and straight to the dialog with no release event. This
// is enough because the dialog is expected to react to the press.
void pressKey(QWidget* dialog, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(dialog, &press);
}

} // namespace

class TestAppMessageDlg : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void kindsShowTheirCaptionAndButtons_data();
    void kindsShowTheirCaptionAndButtons();
    void answers_data();
    void answers();
    void windowManagerClose_data();
    void windowManagerClose();
    void questionsWithTheirOwnAnswers_data();
    void questionsWithTheirOwnAnswers();
    void ampersandShownAsItself();
    void longTextIsNeverCut();
    void textCanBeCopied();
    void twoMessagesTwoDialogs();
};

void TestAppMessageDlg::kindsShowTheirCaptionAndButtons_data()
{
    // The kind is carried as an int and cast back to MessageDlgKind in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("yesNo");
    // clang-format off
    QTest::newRow("info")     << int(MessageDlgKind::Info)     << "Mitteilung"    << true  << false;
    QTest::newRow("error")    << int(MessageDlgKind::Error)    << "Fehlermeldung" << true  << false;
    QTest::newRow("question") << int(MessageDlgKind::Question) << "Frage"         << false << true;
    // clang-format on
}

void TestAppMessageDlg::kindsShowTheirCaptionAndButtons()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(bool, ok);
    QFETCH(bool, yesNo);
    TAppMessageDlg dlg(static_cast<MessageDlgKind>(kind), QStringLiteral("Text"));
    // The dialog is shown first, because isVisible() reports false for the buttons of a dialog
    // that was never shown.
    dlg.show();
    QCOMPARE(dlg.windowTitle(), caption);
    auto button = [&dlg](const char* name) { return dlg.findChild<QPushButton*>(QLatin1String(name)); };
    QCOMPARE(button("btnOk")->isVisible(), ok);
    QCOMPARE(button("btnYes")->isVisible(), yesNo);
    QCOMPARE(button("btnNo")->isVisible(), yesNo);
    // Cancel stays hidden for all three kinds.
    QVERIFY(!button("btnCancel")->isVisible());
    // The button texts are checked even for hidden buttons, so all three must be set whatever the
    // kind.
    QCOMPARE(button("btnOk")->text(), QStringLiteral("&Ok"));
    QCOMPARE(button("btnYes")->text(), QStringLiteral("&Ja"));
    QCOMPARE(button("btnNo")->text(), QStringLiteral("&Nein"));
    // The title bar must offer no close button.
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    // The label named "Image" must hold an icon for every kind.
    QVERIFY(!dlg.findChild<QLabel*>(QStringLiteral("Image"))->pixmap().isNull());
}

void TestAppMessageDlg::answers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("action"); // a button to click, or "Escape" (then the dialog is closed by a button after)
    // The expected value is the int value of the DialogResult that Show returns.
    QTest::addColumn<int>("expected");
    // clang-format off
    QTest::newRow("info ok")             << int(MessageDlgKind::Info)     << "btnOk"  << 1;
    QTest::newRow("info escape")         << int(MessageDlgKind::Info)     << "Escape" << 1;
    QTest::newRow("error ok")            << int(MessageDlgKind::Error)    << "btnOk"  << 1;
    QTest::newRow("error escape")        << int(MessageDlgKind::Error)    << "Escape" << 1;
    QTest::newRow("question yes")        << int(MessageDlgKind::Question) << "btnYes" << 6;
    QTest::newRow("question no")         << int(MessageDlgKind::Question) << "btnNo"  << 7;
    QTest::newRow("question escape, no") << int(MessageDlgKind::Question) << "Escape" << 7;
    // clang-format on
}

void TestAppMessageDlg::answers()
{
    QFETCH(int, kind);
    QFETCH(QString, action);
    QFETCH(int, expected);
    const auto k = static_cast<MessageDlgKind>(kind);
    ModalDriver driver;
    // Set inside the handler and read after Show returns, to tell whether Escape left the dialog
    // open.
    bool stillOpenAfterEscape = false;
    driver.then([&](QWidget* dlg) {
        if (action == QLatin1String("Escape")) {
            pressKey(dlg, Qt::Key_Escape);
            stillOpenAfterEscape = dlg->isVisible();
            // For Info and Error, Escape has already closed the dialog, so no click follows.
            if (stillOpenAfterEscape) {
                ModalDriver::click(dlg, "btnNo"); // the question must be answered with a button
            }
        } else {
            ModalDriver::click(dlg, action.toLatin1().constData());
        }
    });
    // Blocks until the queued handler has closed the dialog.
    const DialogResult result = TAppMessageDlg::Show(k, QStringLiteral("Weiter?"));
    QCOMPARE(int(result), expected);
    // Every queued handler must have been used, and no dialog may have arrived without one.
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(driver.unexpected(), 0);
    // Escape answers Info and Error; the question stays until Ja or Nein.
    if (action == QLatin1String("Escape")) {
        QCOMPARE(stillOpenAfterEscape, k == MessageDlgKind::Question);
    }
}

void TestAppMessageDlg::windowManagerClose_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("expected");
    // Closing through the window manager gives 1 for Info, the same value as Ok in answers_data.
    // For a question it gives 2, which is neither the Yes nor the No value.
    QTest::newRow("info") << int(MessageDlgKind::Info) << 1;
    QTest::newRow("question") << int(MessageDlgKind::Question) << 2;
}

void TestAppMessageDlg::windowManagerClose()
{
    QFETCH(int, kind);
    QFETCH(int, expected);
    ModalDriver driver;
    // close() stands in for the close request of the window manager.
    driver.then([](QWidget* dlg) { dlg->close(); });
    QCOMPARE(int(TAppMessageDlg::Show(static_cast<MessageDlgKind>(kind), QStringLiteral("x"))), expected);
}

void TestAppMessageDlg::questionsWithTheirOwnAnswers_data()
{
    QTest::addColumn<QString>("question"); // "save" or "recovery"
    QTest::addColumn<QString>("action");   // a button, "Escape" then a close, or "close" (the window manager)
    QTest::addColumn<int>("expected");
    // The captions expected on the visible buttons, in the order btnOk, btnYes, btnNo, btnCancel,
    // which is the order the handler collects them in.
    const QStringList save{QStringLiteral("&Speichern"), QStringLiteral("&Verwerfen"), QStringLiteral("&Abbrechen")};
    const QStringList recovery{QStringLiteral("&Wiederherstellen"), QStringLiteral("&Verwerfen")};
    // Declared after the two lists but still fourth, which matches the order in which each row
    // streams its values.
    QTest::addColumn<QStringList>("buttons");
    // clang-format off
    QTest::newRow("Speichern")                << "save"     << "btnYes"    << int(SaveChangesAnswer::Save)     << save;
    QTest::newRow("Verwerfen")                << "save"     << "btnNo"     << int(SaveChangesAnswer::Discard)  << save;
    QTest::newRow("Abbrechen")                << "save"     << "btnCancel" << int(SaveChangesAnswer::Cancel)   << save;
    QTest::newRow("Escape")                   << "save"     << "Escape"    << int(SaveChangesAnswer::Cancel)   << save;
    QTest::newRow("closed, stays")            << "save"     << "close"     << int(SaveChangesAnswer::Cancel)   << save;
    QTest::newRow("Wiederherstellen")         << "recovery" << "btnYes"    << int(RecoveryAnswer::Restore)     << recovery;
    QTest::newRow("Verwerfen the copy")       << "recovery" << "btnNo"     << int(RecoveryAnswer::Discard)     << recovery;
    // For the recovery question neither Escape nor a close discards the copy: both give Restore.
    QTest::newRow("Escape ignored, restores") << "recovery" << "Escape"    << int(RecoveryAnswer::Restore)     << recovery;
    QTest::newRow("closed, restores")         << "recovery" << "close"     << int(RecoveryAnswer::Restore)     << recovery;
    // clang-format on
}

void TestAppMessageDlg::questionsWithTheirOwnAnswers()
{
    QFETCH(QString, question);
    QFETCH(QString, action);
    QFETCH(int, expected);
    QFETCH(QStringList, buttons);
    const bool recovery = question == QLatin1String("recovery");
    ModalDriver driver;
    QStringList shown;
    driver.then([&](QWidget* dlg) {
        // The visible captions are collected in a fixed order, so `shown` can be compared with
        // `buttons` as a list.
        for (const char* name : {"btnOk", "btnYes", "btnNo", "btnCancel"}) {
            auto* button = dlg->findChild<QPushButton*>(QLatin1String(name));
            if (button->isVisible()) {
                shown << button->text();
            }
        }
        if (action == QLatin1String("Escape")) {
            pressKey(dlg, Qt::Key_Escape);
            // For the save question Escape has already closed the dialog with Cancel. The recovery
            // question stays open, so the handler closes it itself.
            if (recovery) {
                // Escape gives no answer here: the question is still open.
                QVERIFY(dlg->isVisible());
                dlg->close();
            }
        } else if (action == QLatin1String("close")) {
            dlg->close();
        } else {
            ModalDriver::click(dlg, action.toLatin1().constData());
        }
    });
    QtUserInteraction ui;
    const QString text = QStringLiteral("Änderungen?");
    // Both answers are compared as int, because AskRecovery and AskSaveChanges return different
    // enum types.
    QCOMPARE(recovery ? int(ui.AskRecovery(text)) : int(ui.AskSaveChanges(text)), expected);
    // Exactly one dialog must have appeared, captioned "Frage" and showing the given text.
    QCOMPARE(driver.captions(), QStringList{QStringLiteral("Frage")});
    QCOMPARE(driver.texts(), QStringList{text});
    QCOMPARE(shown, buttons);
    QCOMPARE(driver.unexpected(), 0);
}

void TestAppMessageDlg::ampersandShownAsItself()
{
    TAppMessageDlg dlg(MessageDlgKind::Info, QStringLiteral("Drücken Sie &Ok"));
    dlg.show();
    auto* label = dlg.findChild<QLabel*>(QStringLiteral("lblText"));
    QCOMPARE(label->text(), QStringLiteral("Drücken Sie &Ok"));
    // With plain text, characters such as "&" or "<" are shown as they are and not read as markup.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(label->buddy() == nullptr); // no buddy: "&" is no mnemonic
}

void TestAppMessageDlg::longTextIsNeverCut()
{
    QStringList lines;
    // 300 wrapping lines are far taller than any screen, which forces the dialog to limit its size
    // and scroll.
    for (int i = 0; i < 300; ++i) {
        lines << QStringLiteral("Zeile %1 der Meldung der Datenbank mit einigen Wörtern mehr, damit sie umbricht.")
                     .arg(i);
    }
    const QString text = lines.join(QLatin1Char('\n'));
    TAppMessageDlg dlg(MessageDlgKind::Error, text);
    dlg.show();
    auto* label = dlg.findChild<QLabel*>(QStringLiteral("lblText"));
    QCOMPARE(label->text(), text);
    const QRect screen = dlg.screen()->availableGeometry();
    // It grew beyond the small design size but stays within the screen...
    QVERIFY(dlg.width() > 420);
    // The height may reach at most three quarters of the available screen height; on a screen 1080
    // pixels high that is 810 pixels.
    QVERIFY2(dlg.height() <= screen.height() * 3 / 4, qPrintable(QString::number(dlg.height())));
    QVERIFY(dlg.width() <= screen.width());
    // ...and the rest of the text is reached by scrolling.
    auto* area = dlg.findChild<QScrollArea*>(QStringLiteral("textScrollArea"));
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
    // The label gets at least the height its text needs at its width, so no line is cut. The
    // scroll area reaches whatever does not fit.
    QVERIFY(label->height() >= label->heightForWidth(label->width()));

    // A short text keeps the small dialog.
    TAppMessageDlg small(MessageDlgKind::Info, QStringLiteral("Kurz."));
    small.show();
    // A one-word text must leave the dialog below 200 pixels high.
    QVERIFY(small.height() < 200);
}

void TestAppMessageDlg::textCanBeCopied()
{
    TAppMessageDlg dlg(MessageDlgKind::Error, QStringLiteral("Fehler 335544344"));
    dlg.show();
    auto* label = dlg.findChild<QLabel*>(QStringLiteral("lblText"));
    QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Selects the whole text, to show that the mouse-selectable label hands out all of it.
    label->setSelection(0, label->text().size());
    QCOMPARE(label->selectedText(), QStringLiteral("Fehler 335544344"));
}

void TestAppMessageDlg::twoMessagesTwoDialogs()
{
    ModalDriver driver;
    // Handlers are used in the order they were queued: the first dialog gets Ok and the second
    // gets Yes.
    driver.then([](QWidget* dlg) { ModalDriver::click(dlg, "btnOk"); });
    driver.then([](QWidget* dlg) { ModalDriver::click(dlg, "btnYes"); });
    QtUserInteraction ui;
    ui.ShowInfoMessage(QStringLiteral("eins"));
    QCOMPARE(ui.AskQuestion(QStringLiteral("zwei?")), DialogResult::Yes);
    QCOMPARE(driver.captions(), (QStringList{QStringLiteral("Mitteilung"), QStringLiteral("Frage")}));
    QCOMPARE(driver.texts(), (QStringList{QStringLiteral("eins"), QStringLiteral("zwei?")}));
    // Each dialog was destroyed after it closed.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

QTEST_MAIN(TestAppMessageDlg)
#include "tst_app_message_dlg.moc"
