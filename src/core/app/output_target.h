#pragma once

#include <QString>

/**
 * Where a file the program writes really goes. Export files and archives are
 * written into a temporary file beside the file they replace and take its
 * place only when complete. That suits a plain file; a symbolic link must
 * keep pointing to the file it names (which is the one replaced), a device
 * or a pipe cannot be replaced and has nothing worth keeping (it is written
 * into directly), and a folder cannot take a file's place at all.
 */
struct OutputTarget
{
    enum Kind
    {
        NewFile,     ///< nothing there yet: path is created
        File,        ///< an existing file: path is replaced as a whole
        Device,      ///< a character device or a pipe: path is opened and written into
        Directory,   ///< refused
        Unsupported, ///< a block device, a socket, or a name the system cannot look up: refused
    };

    Kind kind = NewFile;
    /** The name as the caller gave it. */
    QString name;
    /**
     * The file to create or replace, absolute: for a symbolic link the file
     * it finally points to (also when that does not exist yet), for a device
     * the name as given, opened through its links.
     */
    QString path;
    /** The system's reason when the name could not be looked up (kind Unsupported). */
    QString reason;

    /** Whether the new content goes into a temporary file that replaces path at the end. */
    bool replaced() const { return kind == NewFile || kind == File; }
    /** Why nothing can be written there, as a German sentence naming the file; empty when it can. */
    QString refusal() const;
};

/** Looks fileName up as opening it for writing would, following symbolic links. */
OutputTarget resolveOutputTarget(const QString& fileName);
