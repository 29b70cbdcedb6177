/*
 * Decides whether a file name fits a type by testing it, case-insensitively, against each
 * ";"-separated glob in the extensions field, succeeding at the first fit.
 */
#include "FileType.h"

#include <QRegularExpression>

bool FileType::matches(const QString &fileName) const
{
    const auto patterns = extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &pattern : patterns) {
        const QString trimmed = pattern.trimmed();
        if (trimmed == QLatin1String("*"))
            return true;
        const auto re = QRegularExpression::fromWildcard(
            trimmed, Qt::CaseInsensitive, QRegularExpression::UnanchoredWildcardConversion);
        // The wildcard pattern is anchored so the whole name must fit: "*.txt" takes "Notes.TXT"
        // but not "notes.txt.bak"; empty extensions give false.
        if (QRegularExpression(QRegularExpression::anchoredPattern(re.pattern()),
                               QRegularExpression::CaseInsensitiveOption)
                .match(fileName)
                .hasMatch())
            return true;
    }
    return false;
}
