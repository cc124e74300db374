#pragma once

#include <QApplication>
#include <QLabel>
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
 * depends on that timing.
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
        m_actions.takeFirst()(modal);
    }

    QTimer m_timer;
    QList<Action> m_actions;
    QList<QPointer<QWidget>> m_seen;
    QStringList m_captions;
    QStringList m_texts;
    int m_unexpected = 0;
};
