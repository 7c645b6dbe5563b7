#include "RoundPhoto.h"

#include <QPainter>
#include <QPainterPath>

namespace Tarnwick::Desktop {

void RoundPhoto::paint(QPainter *painter)
{
    const QRectF target = Placed(Qt::KeepAspectRatioByExpanding);
    if (target.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, width(), height()));
    painter->setClipPath(circle);
    painter->drawImage(target, Image());
}

} // namespace Tarnwick::Desktop
