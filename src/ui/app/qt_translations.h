#pragma once

class QCoreApplication;

/**
 * Installs Qt's own German texts (file dialogs, standard buttons, the
 * context menus of edit fields) into app, whatever the system locale: the
 * program speaks German throughout. Call it before the first window is made.
 * False when Qt's German catalogue is not installed (the standard texts then
 * stay English); calling it again installs nothing twice.
 */
bool InstallGermanQtTranslations(QCoreApplication& app);
