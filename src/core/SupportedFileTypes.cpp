/*
 * Builds the two file-type records once, keeps pointers to them in a list, and answers lookups by
 * display name and the filter strings for file dialogs. Initialize() must run first: before it,
 * Any() and Text() return null and ByName() finds nothing. A second call returns at once because
 * of the flag.
 */
#include "SupportedFileTypes.h"

#include <QStringList>

namespace {

FileType gAny;
FileType gText;
bool gInitialized = false;

QList<const FileType *> &allTypes()
{
    // Built on first use, so the list exists even when called before Initialize().
    static QList<const FileType *> types;
    return types;
}

} // namespace

void SupportedFileTypes::Initialize()
{
    if (gInitialized)
        return;
    gAny.displayName = QStringLiteral("All Files (*.*)");
    gAny.extensions = QStringLiteral("*");
    gAny.typeCode = QStringLiteral("????");
    gAny.creatorCode = QStringLiteral("????");
    gAny.imported = true;
    allTypes().append(&gAny);

    gText.displayName = QStringLiteral("Text Files (*.txt)");
    gText.extensions = QStringLiteral("*.txt");
    gText.typeCode = QStringLiteral("TEXT");
    gText.creatorCode = QStringLiteral("????");
    gText.imported = true;
    gText.conformsTo = QStringLiteral("public.data, public.content");
    gText.uniformTypeIdentifier = QStringLiteral("public.text");
    allTypes().append(&gText);
    gInitialized = true;
}

const FileType *SupportedFileTypes::Any()
{
    return gInitialized ? &gAny : nullptr;
}

const FileType *SupportedFileTypes::Text()
{
    return gInitialized ? &gText : nullptr;
}

const QList<const FileType *> &SupportedFileTypes::AllFileTypes()
{
    return allTypes();
}

QString SupportedFileTypes::All()
{
    return QStringLiteral("All Files (*.*);Text Files (*.txt)");
}

QString SupportedFileTypes::DialogFilter()
{
    QStringList filters;
    // All() splits into "All Files (*.*)" and "Text Files (*.txt)". The text type's "*.txt" then
    // gives "Text Files (*.txt) (*.txt)". A name with no type falls back to "*". The entries are
    // joined with ";;".
    for (const QString &name : All().split(QLatin1Char(';'))) {
        const FileType *type = ByName(name);
        const QString patterns = type
            ? QString(type->extensions).replace(QLatin1Char(';'), QLatin1Char(' '))
            : QStringLiteral("*");
        filters.append(name + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

const FileType *SupportedFileTypes::ByName(const QString &displayName)
{
    for (const FileType *type : allTypes()) {
        // Letter case is ignored, and the first match in registration order wins.
        if (type->displayName.compare(displayName, Qt::CaseInsensitive) == 0)
            return type;
    }
    return nullptr;
}
