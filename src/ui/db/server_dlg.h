#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TServerDlg;
}

/**
 * The database server dialog: the user names the server of the parts
 * database. OK is offered while a name is entered and closes the dialog only
 * when the connection test accepts the name; the test tells the user itself
 * why it refused. Cancel (and Escape) always close.
 */
class TServerDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TServerDlg(QWidget* parent = nullptr);
    ~TServerDlg() override;

    /** The test run on OK (OnTestConnection); without one OK always closes. */
    void setTestConnection(std::function<bool(const QString& server)> test) { m_test = std::move(test); }
    QString server() const;

    /**
     * The hosts the edit's button offers: this computer by its name and as
     * "localhost". There is no portable way to browse the network's
     * computers, and a scan of the network is not what a button should start.
     */
    static QStringList KnownHosts();

public slots:
    void accept() override;

private:
    void edtServerChange();

    std::unique_ptr<Ui::TServerDlg> m_ui;
    std::function<bool(const QString&)> m_test;
};
