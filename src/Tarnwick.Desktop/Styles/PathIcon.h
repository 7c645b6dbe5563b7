#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QVariantMap>

namespace Tarnwick::Desktop {

// One of the Icons: SVG path data in a 24 by 24 square, drawn at the item's size in one colour.
// The icon is a map with "stroke" (outlines, drawn with round ends) and "fill" (solid parts).
class PathIcon : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap icon READ Icon WRITE SetIcon NOTIFY iconChanged)
    Q_PROPERTY(QColor color READ Color WRITE SetColor NOTIFY colorChanged)

public:
    explicit PathIcon(QQuickItem *parent = nullptr);

    QVariantMap Icon() const { return m_icon; }
    void SetIcon(const QVariantMap &icon);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &color);

    void paint(QPainter *painter) override;

    // The SVG document of an icon at a size in pixels.
    static QByteArray Document(const QVariantMap &icon, const QColor &color, QSize size);

signals:
    void iconChanged();
    void colorChanged();

private:
    QVariantMap m_icon;
    QColor m_color = Qt::black;
    QImage m_image;
    QVariantMap m_imageIcon;
    QColor m_imageColor;
};

} // namespace Tarnwick::Desktop
