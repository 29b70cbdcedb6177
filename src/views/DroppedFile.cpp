#include "DroppedFile.h"

#include "core/SupportedFileTypes.h"

#include <QFileInfo>
#include <QList>
#include <QMimeData>
#include <QUrl>

QString DroppedFile::FirstPath(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return {};
    const QString path = urls.first().toLocalFile();
    if (path.isEmpty())
        return {};
    // Files are accepted by the registered name of the any-file type, as the dialogs find it.
    const FileType *any = SupportedFileTypes::Any();
    const FileType *accepted = any ? SupportedFileTypes::ByName(any->displayName) : nullptr;
    if (!accepted || !accepted->matches(QFileInfo(path).fileName()))
        return {};
    return path;
}
