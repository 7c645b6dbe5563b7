#include "ViewModelBase.h"

#include <QMetaProperty>

namespace Tarnwick::Desktop {

void ViewModelBase::AnnounceNames(const QMetaMethod &signal)
{
    const QMetaObject *meta = metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal() && property.notifySignal() == signal)
            emit propertyChanged(QString::fromLatin1(property.name()));
    }
}

} // namespace Tarnwick::Desktop
