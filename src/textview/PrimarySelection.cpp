/*
 * Sends each offered UTF-8 text to the target set through setTarget, or, while that is empty, to
 * the clipboard's selection mode where the platform supports one; otherwise the offer is dropped.
 */
#include "PrimarySelection.h"

#include "Utf8MimeData.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

PrimarySelection::Target &target()
{
    // Starts empty, so offers go to the clipboard until setTarget stores one.
    static PrimarySelection::Target chosen;
    return chosen;
}

} // namespace

bool PrimarySelection::isAvailable()
{
    return target() || QGuiApplication::clipboard()->supportsSelection();
}

void PrimarySelection::offer(const QByteArray &utf8)
{
    if (target()) {
        target()(new Utf8MimeData(utf8));
        return;
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection())
        clipboard->setMimeData(new Utf8MimeData(utf8), QClipboard::Selection);
}

void PrimarySelection::setTarget(Target target)
{
    ::target() = std::move(target);
}
