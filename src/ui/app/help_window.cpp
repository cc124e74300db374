/*
 * Shows the program's help pages in one top-level window whose text browser reads pages from the
 * help folder. ShowHelpTopic picks a page with PageOf, which tries the context page and then the
 * contents page. It reuses a help window found among the top-level widgets or makes a new one,
 * then loads the page and brings the window to the front. The buttons drive the browser's history,
 * and the browser's availability signals enable or disable them. Each change of source retitles
 * the window from the page's document title and the form's own title.
 */
#include "app/help_window.h"

#include "ui_help_window.h"

#include "app/app_icon.h"
#include "app/app_mod.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextBrowser>

namespace {

// The contents page, used both as the fallback in PageOf and by the Contents button.
const QString kContentsPage = QStringLiteral("index.html");

QString helpFolderOf(const TAppMod& app)
{
    // Built by plain concatenation, so the result ends with a slash; PageOf and ShowPage append
    // bare file names to it the same way.
    return app.ProgramFolder() + QStringLiteral("help/");
}

} // namespace

THelpWindow::THelpWindow(const QString& helpFolder, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_ui(std::make_unique<Ui::THelpWindow>())
    , m_folder(helpFolder)
{
    m_ui->setupUi(this);
    // Closing destroys the window, so the next ShowHelpTopic finds none among the top-level
    // widgets and builds a fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    // The form's title is kept before any page is shown, so updateTitle rebuilds "page – base"
    // each time instead of stacking page titles.
    m_baseTitle = windowTitle();
    // Lets relative links inside the pages resolve within the help folder.
    m_ui->helpBrowser->setSearchPaths({m_folder});
    connect(m_ui->btnContents, &QPushButton::clicked, this, [this] { ShowPage(kContentsPage); });
    connect(m_ui->btnBack, &QPushButton::clicked, m_ui->helpBrowser, &QTextBrowser::backward);
    connect(m_ui->btnForward, &QPushButton::clicked, m_ui->helpBrowser, &QTextBrowser::forward);
    connect(m_ui->btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->helpBrowser, &QTextBrowser::backwardAvailable, m_ui->btnBack, &QPushButton::setEnabled);
    connect(m_ui->helpBrowser, &QTextBrowser::forwardAvailable, m_ui->btnForward, &QPushButton::setEnabled);
    connect(m_ui->helpBrowser, &QTextBrowser::sourceChanged, this, &THelpWindow::updateTitle);
    // Both start disabled because the history is empty until a page is shown; the availability
    // signals enable them later.
    m_ui->btnBack->setEnabled(false);
    m_ui->btnForward->setEnabled(false);
}

THelpWindow::~THelpWindow() = default;

QTextBrowser* THelpWindow::browser() const
{
    return m_ui->helpBrowser;
}

QString THelpWindow::PageOf(const QString& helpFolder, int context)
{
    // For context 12 this tries "12.html" and then "index.html"; the first that exists as a file
    // wins.
    for (const QString& name : {QStringLiteral("%1.html").arg(context), kContentsPage}) {
        if (QFileInfo(helpFolder + name).isFile()) {
            return name;
        }
    }
    return {};
}

bool THelpWindow::ShowPage(const QString& fileName)
{
    const QString path = m_folder + fileName;
    // For a missing file the browser keeps its current page and the caller gets false.
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    m_ui->helpBrowser->setSource(QUrl::fromLocalFile(path));
    return true;
}

void THelpWindow::updateTitle()
{
    const QString page = m_ui->helpBrowser->documentTitle();
    // A page titled "Search" under the base title "Help" gives "Search – Help"; an untitled page
    // shows the base title alone.
    setWindowTitle(page.isEmpty() ? m_baseTitle : QStringLiteral("%1 – %2").arg(page, m_baseTitle));
}

bool ShowHelpTopic(const TAppMod& app, int context, QWidget* parent)
{
    const QString folder = helpFolderOf(app);
    const QString page = THelpWindow::PageOf(folder, context);
    // Without any page no window is created or raised.
    if (page.isEmpty()) {
        return false;
    }
    // The one help window is found among the open windows rather than kept in a global.
    THelpWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* help = qobject_cast<THelpWindow*>(w)) {
            window = help;
            break;
        }
    }
    if (window == nullptr) {
        window = new THelpWindow(folder, parent);
        // Uses the application's icon, or PorteloIcon when none is set.
        window->setWindowIcon(QApplication::windowIcon().isNull() ? PorteloIcon() : QApplication::windowIcon());
    }
    window->ShowPage(page);
    // Clearing only the minimized bit restores a minimized window and keeps a maximized or
    // full-screen state.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}
