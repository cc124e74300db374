#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class THelpWindow;
}

class QTextBrowser;
class TAppMod;

/**
 * The help window: the German help pages installed in the program's help
 * folder, one page per help context ("<context>.html"), with links between
 * them. There is one help window; asking for another topic shows it there.
 */
class THelpWindow : public QWidget
{
    Q_OBJECT

public:
    explicit THelpWindow(const QString& helpFolder, QWidget* parent = nullptr);
    ~THelpWindow() override;

    /** Shows a page of the help folder; false when it does not exist. */
    bool ShowPage(const QString& fileName);
    QTextBrowser* browser() const;

    /** The page of a context: "<context>.html", or the contents page "index.html" when the topic has none; empty when
     * neither exists. */
    static QString PageOf(const QString& helpFolder, int context);

private:
    void updateTitle();

    std::unique_ptr<Ui::THelpWindow> m_ui;
    QString m_folder;
    QString m_baseTitle;
};

/**
 * Opens the help window on a context's page (or brings the open one to the
 * front and shows the page there). False, and no window, when the
 * installation holds no help at all.
 */
bool ShowHelpTopic(const TAppMod& app, int context, QWidget* parent = nullptr);
