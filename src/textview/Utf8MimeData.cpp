#include "Utf8MimeData.h"

#include "Utf8Text.h"

namespace {

const QString kPlain = QStringLiteral("text/plain");
const QString kPlainUtf8 = QStringLiteral("text/plain;charset=utf-8");

} // namespace

Utf8MimeData::Utf8MimeData(QByteArray utf8)
    : mUtf8(std::move(utf8))
{
}

QStringList Utf8MimeData::formats() const
{
    return { kPlainUtf8, kPlain };
}

bool Utf8MimeData::hasFormat(const QString &mimeType) const
{
    return mimeType == kPlain || mimeType == kPlainUtf8;
}

QVariant Utf8MimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (!hasFormat(mimeType))
        return {};
    // As the clipboard's copy has it: bytes that are not UTF-8 become U+FFFD, so a reader of
    // bytes gets well-formed UTF-8 too.
    const QString text = Utf8Text::decode(mUtf8);
    if (type.id() == QMetaType::QString)
        return text;
    return text.toUtf8();
}
