#pragma once

#include <QByteArrayView>

// Which text the fixed-pitch grid cannot show: right-to-left characters (and the marks and
// embeddings that turn text right to left), and scripts whose letters join or change order
// (Arabic, Syriac, Mongolian, the Indic scripts, Thai, Lao, Khmer, Myanmar, Tibetan, ...).
// A line holding any of them is laid out by Qt as a paragraph. The test looks only at the lead
// bytes of the blocks where such scripts live (16 bytes at a time), and looks each such
// character up in a table made once from Qt's Unicode data.
class ComplexText
{
public:
    struct Decoded
    {
        char32_t codePoint = 0;
        int length = 0; // 0: the byte starts no valid UTF-8 sequence
    };

    static bool needsParagraph(char32_t codePoint);
    // Whether any valid UTF-8 sequence of `text` is such a character.
    static bool needsParagraph(QByteArrayView text);
    // The valid UTF-8 sequence at data[0] (size > 0), if it is one.
    static Decoded decode(const char *data, qsizetype size);
};
