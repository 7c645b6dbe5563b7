#include "PathIcon.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QQuickWindow>

#include <algorithm>

namespace Tarnwick::Desktop {

namespace {

// Path data holds only numbers, commands, commas and blanks; anything else is left out so the
// document stays well-formed whatever a caller passes.
QString PathData(const QVariant &value)
{
    QString data = value.toString();
    data.removeIf([](QChar c) { return !(c.isLetterOrNumber() || c == u',' || c == u'.' || c == u'-' || c == u' '); });
    return data;
}

} // namespace

PathIcon::PathIcon(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(16, 16);
}

void PathIcon::SetIcon(const QVariantMap &icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    emit iconChanged();
    update();
}

void PathIcon::SetColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

QByteArray PathIcon::Document(const QVariantMap &icon, const QColor &color, QSize size)
{
    const QString rgb = color.name(QColor::HexRgb);
    const QString opacity = QString::number(color.alphaF(), 'f', 3);
    QString svg =
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 24 24\">")
            .arg(size.width())
            .arg(size.height());
    const QString fill = PathData(icon.value(QStringLiteral("fill")));
    if (!fill.isEmpty())
        svg += QStringLiteral("<path d=\"%1\" fill=\"%2\" fill-opacity=\"%3\"/>").arg(fill, rgb, opacity);
    const QString stroke = PathData(icon.value(QStringLiteral("stroke")));
    if (!stroke.isEmpty())
        svg += QStringLiteral("<path d=\"%1\" fill=\"none\" stroke=\"%2\" stroke-opacity=\"%3\" stroke-width=\"1.8\" "
                              "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>")
                   .arg(stroke, rgb, opacity);
    svg += QStringLiteral("</svg>");
    return svg.toUtf8();
}

void PathIcon::paint(QPainter *painter)
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Icons are square: the largest square that fits, centred.
    const qreal side = std::min(width(), height());
    const QSize pixels = (QSizeF(side, side) * ratio).toSize();
    if (pixels.isEmpty() || m_icon.isEmpty())
        return;
    if (m_image.size() != pixels || m_imageIcon != m_icon || m_imageColor != m_color) {
        QByteArray document = Document(m_icon, m_color, pixels);
        QBuffer buffer(&document);
        QImageReader reader(&buffer, "svg");
        reader.setScaledSize(pixels);
        m_image = reader.read();
        m_image.setDevicePixelRatio(ratio);
        m_imageIcon = m_icon;
        m_imageColor = m_color;
    }
    painter->drawImage(QPointF((width() - side) / 2, (height() - side) / 2), m_image);
}

} // namespace Tarnwick::Desktop
