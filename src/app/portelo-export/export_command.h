#pragma once

struct ExportCommand;

/**
 * The export of the whole stock or a saved list into one marketplace file,
 * with the settings, support files, database connection and export run of
 * the desktop program, and its upload when asked for. The exit code of the
 * program (ExitCode).
 */
int RunExportCommand(const ExportCommand& command);
