#include "RoundPhoto.h"

#include <QPainter>
#include <QPainterPath>

namespace Tarnwick::Desktop {

RoundPhoto::RoundPhoto(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundPhoto::SetBytes(const QByteArray &bytes)
{
    if (bytes == m_bytes)
        return;
    m_bytes = bytes;
    m_image = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    emit bytesChanged();
    update();
}

void RoundPhoto::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, width(), height()));
    painter->setClipPath(circle);
    const QSizeF cover = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - cover.width()) / 2, (height() - cover.height()) / 2, cover.width(), cover.height());
    painter->drawImage(target, m_image);
}

} // namespace Tarnwick::Desktop
