#pragma once

#include <QString>

// A kind of file the dialogs offer and the views accept when files are dropped on them.
struct FileType
{
    QString displayName;
    QString extensions; // glob patterns separated by ";", e.g. "*" or "*.txt"
    QString typeCode;
    QString creatorCode;
    QString mimeType;
    bool imported = false;
    QString conformsTo;
    QString uniformTypeIdentifier;

    // Whether a file of this name is of this type (matched against the extensions).
    bool matches(const QString &fileName) const;
};
