#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace Tarnwick::Desktop {

class InlineCodeAttached;

// Inline code inside a prose text: a Text item given `InlineCode.text` shows backtick spans in
// a monospaced font on a tinted background, and the rest as plain text. The tint is a property
// of its own (`InlineCode.tint`), so a binding to the theme's colour repaints on a theme change.
class InlineCode : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Attached to a Text only.")
    QML_ATTACHED(InlineCodeAttached)

public:
    static const QString &MonospaceFamilies(); // "Cascadia Mono, Consolas, Menlo, DejaVu Sans Mono, monospace"

    // The rich text for a text with inline code in it; none when no span is code (the text is
    // then shown plain, as it is).
    static std::optional<QString> Markup(const QString &text, const QColor &tint);

    // Puts the text into a Text item: plain, or rich when it has inline code.
    static void Show(QObject *textItem, const QString &text, const QColor &tint);

    static InlineCodeAttached *qmlAttachedProperties(QObject *object);
};

class InlineCodeAttached : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY textChanged)
    Q_PROPERTY(QColor tint READ Tint WRITE SetTint NOTIFY tintChanged)

public:
    explicit InlineCodeAttached(QObject *textItem) : QObject(textItem), m_item(textItem) {}

    QString Text() const { return m_text; }
    void SetText(const QString &text);
    QColor Tint() const { return m_tint; }
    void SetTint(const QColor &tint);

signals:
    void textChanged();
    void tintChanged();

private:
    QObject *m_item;
    QString m_text;
    QColor m_tint;
};

} // namespace Tarnwick::Desktop
