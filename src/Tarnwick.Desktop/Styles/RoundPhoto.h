#pragma once

#include "Tarnwick.Desktop/Views/ImageBytes.h"

namespace Tarnwick::Desktop {

// A picture given as image-file bytes, cut to a circle and filling it uniformly (the longer
// side is cropped). Nothing is drawn for bytes that are not a picture.
// The base is named in full: the QML type registrar does not look it up in the namespace.
class RoundPhoto : public Tarnwick::Desktop::BytesPicture
{
    Q_OBJECT
    QML_ELEMENT

public:
    using BytesPicture::BytesPicture;

    void paint(QPainter *painter) override;
};

} // namespace Tarnwick::Desktop
