#include "LenientJsonReader.h"

namespace Tarnwick::Vault {

namespace {

QString Sentence(const QString &description, int line, int column, const QString &path)
{
    QString text = QStringLiteral("Line %1, position %2").arg(line).arg(column);
    if (!path.isEmpty())
        text += QStringLiteral(", at ") + path;
    return text + QStringLiteral(": ") + description + QLatin1Char('.');
}

bool IsPlainName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool plain =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!plain)
            return false;
    }
    return true;
}

QString DescribeChar(QChar c)
{
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.isSpace() || c.isSurrogate())
        return QStringLiteral("the character U+") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
    return QLatin1Char('\'') + c + QLatin1Char('\'');
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

LenientJsonException::LenientJsonException(const QString &description, int line, int column, const QString &path)
    : Core::Error(Sentence(description, line, column, path)), m_description(description), m_line(line),
      m_column(column), m_path(path)
{
}

LenientJsonReader::LenientJsonReader(QStringView text) : m_text(text)
{
}

QString LenientJsonReader::DescribeKind(Kind kind)
{
    switch (kind) {
    case Kind::Object: return QStringLiteral("an object");
    case Kind::Array: return QStringLiteral("an array");
    case Kind::String: return QStringLiteral("text");
    case Kind::Number: return QStringLiteral("a number");
    case Kind::True: return QStringLiteral("true");
    case Kind::False: return QStringLiteral("false");
    case Kind::Null: return QStringLiteral("null");
    }
    return {};
}

QString LenientJsonReader::Path() const
{
    if (!m_rootBegun)
        return {};
    QString path = QStringLiteral("$");
    for (const Frame &frame : m_frames) {
        if (frame.isArray) {
            if (frame.index >= 0)
                path += QLatin1Char('[') + QString::number(frame.index) + QLatin1Char(']');
        } else if (frame.started) {
            if (IsPlainName(frame.name)) {
                path += QLatin1Char('.') + frame.name;
            } else {
                QString escaped = frame.name;
                escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                    .replace(QLatin1Char('\''), QStringLiteral("\\'"));
                path += QStringLiteral("['") + escaped + QStringLiteral("']");
            }
        }
    }
    return path;
}

void LenientJsonReader::FailAt(qsizetype position, const QString &description)
{
    // The line start only moves forward, so a position before it (the opening quote of a
    // text, say) is still on the current line unless a line break lies between.
    int line = m_line;
    qsizetype lineStart = m_lineStart;
    if (position < lineStart) {
        line = 1;
        lineStart = 0;
        for (qsizetype i = 0; i < position; ++i) {
            if (m_text[i] == u'\n') {
                ++line;
                lineStart = i + 1;
            }
        }
    }
    throw LenientJsonException(description, line, int(position - lineStart + 1), Path());
}

void LenientJsonReader::Fail(const QString &description)
{
    SkipSpace();
    FailAt(m_at, description);
}

QChar LenientJsonReader::Current() const
{
    return m_at < m_text.size() ? m_text[m_at] : QChar();
}

void LenientJsonReader::SkipSpace()
{
    if (m_at == 0 && !m_text.isEmpty() && m_text[0] == QChar(0xfeff))
        ++m_at;
    const qsizetype size = m_text.size();
    while (m_at < size) {
        const QChar c = m_text[m_at];
        if (c == u' ' || c == u'\t' || c == u'\r') {
            ++m_at;
        } else if (c == u'\n') {
            ++m_at;
            ++m_line;
            m_lineStart = m_at;
        } else if (c == u'/') {
            const QChar next = m_at + 1 < size ? m_text[m_at + 1] : QChar();
            if (next == u'/') {
                while (m_at < size && m_text[m_at] != u'\n')
                    ++m_at;
            } else if (next == u'*') {
                const qsizetype start = m_at;
                const qsizetype close = m_text.indexOf(u"*/", m_at + 2);
                if (close < 0)
                    FailAt(start, QStringLiteral("a comment is not closed"));
                for (qsizetype i = m_at + 2; i < close; ++i) {
                    if (m_text[i] == u'\n') {
                        ++m_line;
                        m_lineStart = i + 1;
                    }
                }
                m_at = close + 2;
            } else {
                FailAt(m_at, QStringLiteral("'/' begins no comment"));
            }
        } else {
            break;
        }
    }
}

LenientJsonReader::Kind LenientJsonReader::Peek()
{
    SkipSpace();
    if (m_at >= m_text.size())
        FailAt(m_at, QStringLiteral("the text ends where a value should begin"));
    const QChar c = m_text[m_at];
    switch (c.unicode()) {
    case u'{': return Kind::Object;
    case u'[': return Kind::Array;
    case u'"': return Kind::String;
    case u't': return Kind::True;
    case u'f': return Kind::False;
    case u'n': return Kind::Null;
    default:
        if (c == u'-' || IsDigit(c))
            return Kind::Number;
        FailAt(m_at, DescribeChar(c) + QStringLiteral(" cannot begin a value"));
    }
}

void LenientJsonReader::Push(bool isArray)
{
    if (m_frames.size() >= std::size_t(MaxDepth))
        FailAt(m_at, QStringLiteral("the values nest deeper than %1 levels").arg(MaxDepth));
    m_rootBegun = true;
    m_frames.push_back(Frame{isArray, false, {}, -1});
    ++m_at;
}

void LenientJsonReader::BeginObject()
{
    const Kind kind = Peek();
    if (kind != Kind::Object)
        FailAt(m_at, QStringLiteral("expected an object, found ") + DescribeKind(kind));
    Push(false);
}

void LenientJsonReader::BeginArray()
{
    const Kind kind = Peek();
    if (kind != Kind::Array)
        FailAt(m_at, QStringLiteral("expected an array, found ") + DescribeKind(kind));
    Push(true);
}

std::optional<QString> LenientJsonReader::NextProperty()
{
    Frame &frame = m_frames.back();
    SkipSpace();
    if (frame.started) {
        if (Current() == u'}') {
            ++m_at;
            m_frames.pop_back();
            return std::nullopt;
        }
        if (m_at >= m_text.size())
            FailAt(m_at, QStringLiteral("the text ends inside an object"));
        if (Current() != u',')
            FailAt(m_at, QStringLiteral("expected ',' or '}' after a property, found ") + DescribeChar(Current()));
        ++m_at;
        SkipSpace();
    }
    if (m_at >= m_text.size())
        FailAt(m_at, QStringLiteral("the text ends inside an object"));
    if (Current() == u'}') {
        ++m_at;
        m_frames.pop_back();
        return std::nullopt;
    }
    if (Current() != u'"')
        FailAt(m_at, QStringLiteral("expected a property name in double quotes, found ") + DescribeChar(Current()));
    QString name = ScanString();
    frame.started = true;
    frame.name = name;
    SkipSpace();
    if (Current() != u':')
        FailAt(m_at, m_at >= m_text.size()
                         ? QStringLiteral("the text ends after a property name")
                         : QStringLiteral("expected ':' after the property name, found ") + DescribeChar(Current()));
    ++m_at;
    return name;
}

bool LenientJsonReader::NextElement()
{
    Frame &frame = m_frames.back();
    SkipSpace();
    if (frame.started) {
        if (Current() == u']') {
            ++m_at;
            m_frames.pop_back();
            return false;
        }
        if (m_at >= m_text.size())
            FailAt(m_at, QStringLiteral("the text ends inside an array"));
        if (Current() != u',')
            FailAt(m_at, QStringLiteral("expected ',' or ']' after an element, found ") + DescribeChar(Current()));
        ++m_at;
        SkipSpace();
    }
    if (m_at >= m_text.size())
        FailAt(m_at, QStringLiteral("the text ends inside an array"));
    if (Current() == u']') {
        ++m_at;
        m_frames.pop_back();
        return false;
    }
    frame.started = true;
    ++frame.index;
    return true;
}

QString LenientJsonReader::ReadString()
{
    const Kind kind = Peek();
    if (kind != Kind::String)
        FailAt(m_at, QStringLiteral("expected text, found ") + DescribeKind(kind));
    QString text = ScanString();
    m_rootBegun = true;
    return text;
}

bool LenientJsonReader::ReadBool()
{
    const Kind kind = Peek();
    if (kind == Kind::True) {
        ScanLiteral(u"true");
        return true;
    }
    if (kind == Kind::False) {
        ScanLiteral(u"false");
        return false;
    }
    FailAt(m_at, QStringLiteral("expected true or false, found ") + DescribeKind(kind));
}

void LenientJsonReader::Skip()
{
    SkipValue(int(m_frames.size()));
}

void LenientJsonReader::SkipValue(int depth)
{
    // Recursion is bounded by MaxDepth through Push.
    switch (Peek()) {
    case Kind::Object:
        Push(false);
        while (NextProperty())
            SkipValue(depth + 1);
        break;
    case Kind::Array:
        Push(true);
        while (NextElement())
            SkipValue(depth + 1);
        break;
    case Kind::String: ScanString(); break;
    case Kind::Number: ScanNumber(); break;
    case Kind::True: ScanLiteral(u"true"); break;
    case Kind::False: ScanLiteral(u"false"); break;
    case Kind::Null: ScanLiteral(u"null"); break;
    }
    m_rootBegun = true;
}

void LenientJsonReader::ReadEnd()
{
    SkipSpace();
    if (m_at < m_text.size())
        FailAt(m_at, QStringLiteral("more text follows the end of the value: ") + DescribeChar(Current()));
}

void LenientJsonReader::ScanLiteral(QStringView literal)
{
    if (m_text.sliced(m_at).startsWith(literal)) {
        m_at += literal.size();
        return;
    }
    FailAt(m_at, QStringLiteral("expected the word ") + literal.toString());
}

void LenientJsonReader::ScanNumber()
{
    const qsizetype start = m_at;
    auto digits = [this] {
        const qsizetype from = m_at;
        while (m_at < m_text.size() && IsDigit(m_text[m_at]))
            ++m_at;
        return m_at > from;
    };
    if (Current() == u'-')
        ++m_at;
    if (Current() == u'0')
        ++m_at;
    else if (!digits())
        FailAt(start, QStringLiteral("a number lacks its digits"));
    if (Current() == u'.') {
        ++m_at;
        if (!digits())
            FailAt(start, QStringLiteral("a number lacks digits after its decimal point"));
    }
    if (Current() == u'e' || Current() == u'E') {
        ++m_at;
        if (Current() == u'+' || Current() == u'-')
            ++m_at;
        if (!digits())
            FailAt(start, QStringLiteral("a number lacks the digits of its exponent"));
    }
}

QString LenientJsonReader::ScanString()
{
    const qsizetype start = m_at;
    ++m_at; // the opening quote
    QString text;
    const qsizetype size = m_text.size();
    qsizetype runStart = m_at;
    while (true) {
        while (m_at < size) {
            const char16_t u = m_text[m_at].unicode();
            if (u == u'"' || u == u'\\' || u < 0x20)
                break;
            ++m_at;
        }
        text += m_text.sliced(runStart, m_at - runStart);
        if (m_at >= size)
            FailAt(start, QStringLiteral("a text is not closed"));
        const QChar c = m_text[m_at];
        if (c == u'"') {
            ++m_at;
            return text;
        }
        // A line break inside a text most likely means its closing quote is missing.
        if (c == u'\n' || c == u'\r')
            FailAt(start, QStringLiteral("a text is not closed on its line"));
        if (c != u'\\')
            FailAt(m_at, DescribeChar(c) + QStringLiteral(" stands in a text; write it as an escape"));
        const qsizetype escape = m_at;
        const QChar kind = escape + 1 < size ? m_text[escape + 1] : QChar();
        m_at += 2;
        switch (kind.unicode()) {
        case u'"':
        case u'\\':
        case u'/': text += kind; break;
        case u'b': text += QChar(u'\b'); break;
        case u'f': text += QChar(u'\f'); break;
        case u'n': text += QChar(u'\n'); break;
        case u'r': text += QChar(u'\r'); break;
        case u't': text += QChar(u'\t'); break;
        case u'u': {
            int value = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = m_at < size ? HexDigit(m_text[m_at]) : -1;
                if (digit < 0)
                    FailAt(escape, QStringLiteral("a \\u escape needs four hexadecimal digits"));
                value = value * 16 + digit;
                ++m_at;
            }
            text += QChar(char16_t(value));
            break;
        }
        default: FailAt(escape, QStringLiteral("a backslash in a text must begin an escape such as \\\" or \\n"));
        }
        runStart = m_at;
    }
}

} // namespace Tarnwick::Vault
