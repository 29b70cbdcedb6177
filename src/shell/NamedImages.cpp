#include "NamedImages.h"

#include <QHash>

namespace {

QHash<QString, QPixmap> &cache()
{
    static QHash<QString, QPixmap> images;
    return images;
}

int gLookups = 0;

} // namespace

// The pictures are compiled into the widget library, a static archive: without a reference to
// their initializer the linker would leave them out of the program.
static void loadResources()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(vexlor);
        return true;
    }();
    Q_UNUSED(loaded);
}

QPixmap NamedImages::byName(const QString &name)
{
    loadResources();
    const auto found = cache().constFind(name);
    if (found != cache().constEnd())
        return found.value();
    ++gLookups;
    QPixmap picture(QStringLiteral(":/images/") + name);
    // Only a picture that exists is kept: a missing one is searched for again next time.
    if (!picture.isNull())
        cache().insert(name, picture);
    return picture;
}

int NamedImages::lookupCount()
{
    return gLookups;
}

QPixmap NamedImages::word_wrap()
{
    return byName(QStringLiteral("word_wrap"));
}
QPixmap NamedImages::undo()
{
    return byName(QStringLiteral("undo"));
}
QPixmap NamedImages::cell_clear()
{
    return byName(QStringLiteral("cell_clear"));
}
QPixmap NamedImages::logo()
{
    return byName(QStringLiteral("logo"));
}
QPixmap NamedImages::control_power_blue()
{
    return byName(QStringLiteral("control_power_blue"));
}
QPixmap NamedImages::folder_blue()
{
    return byName(QStringLiteral("folder_blue"));
}
QPixmap NamedImages::file_save_as()
{
    return byName(QStringLiteral("file_save_as"));
}
QPixmap NamedImages::encode()
{
    return byName(QStringLiteral("encode"));
}
QPixmap NamedImages::decode()
{
    return byName(QStringLiteral("decode"));
}
QPixmap NamedImages::info_rhombus()
{
    return byName(QStringLiteral("info_rhombus"));
}
QPixmap NamedImages::size_grip()
{
    return byName(QStringLiteral("size_grip"));
}
QPixmap NamedImages::hash()
{
    return byName(QStringLiteral("hash"));
}
