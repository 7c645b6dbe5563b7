#include "JsonText.h"

namespace Tarnwick::Assistant {

QString JsonText::Quote(const QString &text)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\b': out += QLatin1String("\\b"); continue;
        case u'\t': out += QLatin1String("\\t"); continue;
        case u'\n': out += QLatin1String("\\n"); continue;
        case u'\f': out += QLatin1String("\\f"); continue;
        case u'\r': out += QLatin1String("\\r"); continue;
        case u'\\': out += QLatin1String("\\\\"); continue;
        default: break;
        }
        const bool unsafe = u < 0x20 || u > 0x7E || u == u'"' || u == u'&' || u == u'\'' || u == u'+' || u == u'<' ||
                            u == u'>' || u == u'`';
        if (!unsafe) {
            out += c;
            continue;
        }
        out += QLatin1String("\\u");
        for (int shift = 12; shift >= 0; shift -= 4)
            out += QLatin1Char(digits[(u >> shift) & 0xF]);
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace Tarnwick::Assistant
