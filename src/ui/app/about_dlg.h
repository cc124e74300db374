#pragma once

#include <QDate>
#include <QDialog>

#include <memory>

namespace Ui {
class TAboutDlg;
}

class TAppMod;
class TzdVersionInfo;

/** The About box: product, version, copyright, description and the logo of every export format. */
class TAboutDlg : public QDialog
{
    Q_OBJECT

public:
    /** today: the date whose year ends the copyright line. */
    TAboutDlg(const TAppMod& app, const TzdVersionInfo& info, const QDate& today, QWidget* parent = nullptr);
    ~TAboutDlg() override;

private:
    void FormCreate(const TAppMod& app, const TzdVersionInfo& info, const QDate& today);

    std::unique_ptr<Ui::TAboutDlg> m_ui;
};

/** Shows the About box modally over owner (the main window), with the program's own version information. */
void ShowAbout(QWidget* owner, const TAppMod& app);
