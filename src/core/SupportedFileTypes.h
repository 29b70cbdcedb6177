#pragma once

#include "FileType.h"

#include <QList>
#include <QString>

// The two kinds of file Vexlor offers in its dialogs and accepts on drops. Built once at
// start-up by Initialize(), read-only afterwards.
class SupportedFileTypes
{
public:
    static void Initialize();

    // The any-file type, "All Files (*.*)"; null before Initialize().
    static const FileType *Any();
    // The text type, "Text Files (*.txt)"; null before Initialize().
    static const FileType *Text();
    // Both types, the any-file type first.
    static const QList<const FileType *> &AllFileTypes();
    // The filter as the user reads it: "All Files (*.*);Text Files (*.txt)".
    static QString All();

    // The filter handed to Qt's file dialogs. Qt reads "(*.*)" as "names with a dot", which
    // would hide files such as "Makefile"; this filter carries the types' real patterns in a
    // trailing group that QFileDialog::HideNameFilterDetails keeps out of sight, so the user
    // still reads the display names.
    static QString DialogFilter();

    // Whether the type registered under this display name exists (drop acceptance asks by name).
    static const FileType *ByName(const QString &displayName);
};
