#pragma once

#include <QByteArrayView>

// Which text the fixed-pitch grid cannot show: right-to-left characters (and the marks and
// embeddings that turn text right to left), and scripts whose letters join or change order
// (Arabic, Syriac, Mongolian, the Indic scripts, Thai, Lao, Khmer, Myanmar, Tibetan, ...).
// A line holding any of them is laid out by Qt as a paragraph. The test reads only the bytes
// that are not ASCII, skips the sequences of scripts that never need it by their lead byte, and
// looks the rest up in a table made once from Qt's Unicode data.
class ComplexText
{
public:
    static bool needsParagraph(char32_t codePoint);
    // Whether any valid UTF-8 sequence of `text` is such a character.
    static bool needsParagraph(QByteArrayView text);
};
