#include "Utf8Text.h"

#include <QStringDecoder>

QString Utf8Text::decode(const char *data, qsizetype size)
{
    // Stateless: a sequence cut short at the end is decoded now (one U+FFFD a byte), not kept
    // back for bytes that never come.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom
                               | QStringDecoder::Flag::Stateless);
    return decoder.decode(QByteArrayView(data, size));
}
