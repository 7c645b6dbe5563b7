#include "InlineCode.h"

#include "Tarnwick.Desktop/ViewModels/AssistantBlocks.h"

#include <QVariant>

#include <algorithm>

namespace Tarnwick::Desktop {

namespace {

// Qt's rich text collapses white space and knows no line breaks of its own: keep both.
QString Escaped(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
}

// Qt.RichText and Qt.PlainText of Text.textFormat.
constexpr int PlainText = 0;
constexpr int RichText = 1;

} // namespace

const QString &InlineCode::MonospaceFamilies()
{
    static const QString families = QStringLiteral("Cascadia Mono, Consolas, Menlo, DejaVu Sans Mono, monospace");
    return families;
}

std::optional<QString> InlineCode::Markup(const QString &text, const QColor &tint)
{
    const auto spans = AssistantBlocks::Spans(text);
    if (std::none_of(spans.begin(), spans.end(), [](const AssistantSpan &span) { return span.IsCode; }))
        return std::nullopt;
    QString markup = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (const AssistantSpan &span : spans) {
        if (!span.IsCode) {
            markup += Escaped(span.Text);
            continue;
        }
        markup += QStringLiteral("<span style=\"font-family:%1; background-color:%2\">%3</span>")
                      .arg(MonospaceFamilies(), tint.name(QColor::HexRgb), Escaped(span.Text));
    }
    markup += QStringLiteral("</span>");
    return markup;
}

void InlineCode::Show(QObject *textItem, const QString &text, const QColor &tint)
{
    if (!textItem)
        return;
    const auto markup = Markup(text, tint);
    // The format first, so a plain text with "<" in it is never read as markup for a moment.
    textItem->setProperty("textFormat", markup ? RichText : PlainText);
    textItem->setProperty("text", markup.value_or(text));
}

InlineCodeAttached *InlineCode::qmlAttachedProperties(QObject *object)
{
    return new InlineCodeAttached(object);
}

void InlineCodeAttached::SetText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    InlineCode::Show(m_item, m_text, m_tint);
    emit textChanged();
}

void InlineCodeAttached::SetTint(const QColor &tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    InlineCode::Show(m_item, m_text, m_tint);
    emit tintChanged();
}

} // namespace Tarnwick::Desktop
