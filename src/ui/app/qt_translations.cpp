#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallGermanQtTranslations(QCoreApplication& app)
{
    // The installed one is found by its object name, so a second call adds nothing.
    const QString name = QStringLiteral("portelo-qt-de");
    if (app.findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly) != nullptr) {
        return true;
    }
    auto* translator = new QTranslator(&app);
    translator->setObjectName(name);
    // "qt" is the catalogue that pulls in qtbase and the other modules' texts.
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany),
                          QStringLiteral("qt"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        qWarning("Qt's German texts (qt_de.qm) are not installed: standard dialogs stay English");
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
