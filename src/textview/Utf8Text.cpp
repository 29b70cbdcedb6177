#include "Utf8Text.h"

#include <QStringDecoder>

QString Utf8Text::decode(const char *data, qsizetype size)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(data, size));
}
