#pragma once

#include <QString>

class ExportSession;
class TAppMod;
class UserInteraction;
struct ExportCommand;

/**
 * Uploads the file the session's export made with the format's FTP settings,
 * Ctrl+C cancelling it like the panel's Cancel button. The exit code of the
 * whole run.
 */
int UploadMadeFile(const TAppMod& app, UserInteraction& ui, const ExportCommand& command, ExportSession& session);
