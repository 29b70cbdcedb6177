#include "NamedImages.h"

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>

namespace {

QHash<QString, QPixmap> &cache()
{
    static QHash<QString, QPixmap> images;
    return images;
}

int gLookups = 0;

// Draws a picture at its natural size in device-independent pixels, rendered for the screen's
// pixel ratio so that it stays sharp on high-resolution displays.
QPixmap loadPicture(const QString &path)
{
    QImageReader reader(path);
    const QSize natural = reader.size();
    if (!natural.isValid())
        return QPixmap();
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    reader.setScaledSize(natural * ratio);
    QImage image = reader.read();
    if (image.isNull())
        return QPixmap();
    image.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(std::move(image));
}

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
    QPixmap picture = loadPicture(QStringLiteral(":/images/") + name);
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
