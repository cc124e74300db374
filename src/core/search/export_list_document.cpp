/*
 * Derives the main window's caption and the question asked on closing from the document state of
 * the export list and whether it is unsaved.
 */
#include "search/export_list_document.h"

#include "app/app_title.h"

#include <QFileInfo>

QString MainWindowTitle(const ExportListDocument& document, bool unsaved, const QString& newListName)
{
    const QString application = QString::fromUtf16(kApplicationTitle);
    // No list file and nothing unsaved: the caption is the application title alone.
    if (document.fileName.isEmpty() && !unsaved) {
        return application;
    }
    // A path is cut to its file name, so a saved "lager.dat" with changes gives "lager.dat* - "
    // followed by the title.
    const QString name = document.fileName.isEmpty() ? newListName : QFileInfo(document.fileName).fileName();
    return name + (unsaved ? QStringLiteral("*") : QString()) + QStringLiteral(" - ") + application;
}

ClosingQuestion ClosingQuestionFor(bool unsaved, bool confirmExit)
{
    if (unsaved) {
        return ClosingQuestion::SaveList;
    }
    return confirmExit ? ClosingQuestion::AppExit : ClosingQuestion::None;
}
