#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

/**
 * At most one running program per user and installation. The first process
 * listens on a local socket; a later one connects, hands over its command
 * line and is told to end. The running one brings its main window to the
 * front and ignores the command line. A socket left behind by a crashed
 * process does not block: when nobody answers on it, it is removed and the
 * new process listens.
 */
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    /** serverName: the socket's name, the same for every start that must find this one (ServerNameFor). */
    explicit SingleInstance(const QString& serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    /**
     * The socket name of an installation for a user: one per program folder
     * and user, so two installations, and two users of one machine, each run
     * their own program.
     */
    static QString ServerNameFor(const QString& programFolder, const QString& userName);
    /** The socket name of the running program: its folder and the logged-in user. */
    static QString ForRunningProgram();

    /**
     * True when this is the first instance: it now listens. False when
     * another one runs: it has received arguments (and has been asked to come
     * to the front); this process should end.
     */
    bool Start(const QStringList& arguments);

    /** The window brought to the front when another start hands over. */
    void SetActivationWindow(QWidget* window) { m_window = window; }

    const QString& ServerName() const { return m_name; }

signals:
    /** Another start handed over its command line (after the window came to the front). */
    void Activated(const QStringList& arguments);

private:
    bool handOver(const QStringList& arguments);
    void acceptConnection();
    void activateWindow();

    QString m_name;
    QLocalServer m_server;
    QPointer<QWidget> m_window;
};
