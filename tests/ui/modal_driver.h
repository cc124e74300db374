#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

/**
 * Answers modal dialogs in the order they appear: each new modal window is
 * handed to the next queued action. A modal window with no action left is
 * closed and counted, so a test sees an unexpected dialog instead of hanging.
 * It watches with a short timer while the modal loop runs; no assertion
 * depends on that timing. Actions may open further modal dialogs.
 */
class ModalDriver : public QObject
{
public:
    using Action = std::function<void(QWidget* dialog)>;

    ModalDriver()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
        m_timer.start(5);
    }

    void then(Action action) { m_actions.append(std::move(action)); }

    /** Captions of the modal windows seen, in order. */
    const QStringList& captions() const { return m_captions; }
    /** Texts of the message dialogs seen (their lblText), in order. */
    const QStringList& texts() const { return m_texts; }
    int unexpected() const { return m_unexpected; }
    int pending() const { return static_cast<int>(m_actions.size()); }

    /** Clicks the named button of a dialog. */
    static void click(QWidget* dialog, const char* button)
    {
        if (auto* b = dialog->findChild<QPushButton*>(QLatin1String(button))) {
            b->click();
        }
    }

    /**
     * Answers a file or folder dialog with what the user would type into its
     * name field (a null text keeps the field as it is). When the dialog does
     * not take it, it is cancelled, so a test fails instead of waiting.
     */
    static void acceptFileDialog(QWidget* dialog, const QString& typed = QString())
    {
        auto* fd = qobject_cast<QFileDialog*>(dialog);
        if (fd == nullptr) {
            dialog->close();
            return;
        }
        if (!typed.isNull()) {
            if (auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                edit->setText(typed);
            }
        }
        auto* asDialog = static_cast<QDialog*>(fd); // QFileDialog::accept is reached through the public base
        asDialog->accept();
        if (fd->isVisible()) {
            asDialog->reject();
        }
    }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        for (const QPointer<QWidget>& seen : m_seen) {
            if (seen == modal) {
                return;
            }
        }
        m_seen.append(modal);
        m_captions.append(modal->windowTitle());
        if (auto* text = modal->findChild<QLabel*>(QStringLiteral("lblText"))) {
            m_texts.append(text->text());
        }
        if (m_actions.isEmpty()) {
            ++m_unexpected;
            modal->close();
            return;
        }
        // Run after this timer's slot returns: an action may open a further
        // modal dialog (a message from a connection test), and a timer is
        // not delivered again while its own slot still runs.
        QTimer::singleShot(0, modal, [action = m_actions.takeFirst(), dialog = QPointer<QWidget>(modal)] {
            if (dialog != nullptr) {
                action(dialog);
            }
        });
    }

    QTimer m_timer;
    QList<Action> m_actions;
    QList<QPointer<QWidget>> m_seen;
    QStringList m_captions;
    QStringList m_texts;
    int m_unexpected = 0;
};
