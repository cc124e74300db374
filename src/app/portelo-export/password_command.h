#pragma once

struct ExportCommand;

/**
 * --set-ftp-password / --set-proxy-password: a password read from standard
 * input (hidden on a terminal), stored scrambled in the settings file. The
 * exit code of the program.
 */
int StorePassword(const ExportCommand& command);
