#pragma once

#include "Tarnwick.Core/Update/UpdateClient.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>

namespace Tarnwick::Desktop {

// The update window's client, made for each check the way the composition root chose: where the
// manifest is and whom its connection trusts.
class UpdateChecks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application at start-up.")

public:
    // Makes a new client; fails with std::invalid_argument for an address the client refuses.
    using ClientFactory = std::function<std::shared_ptr<const Core::UpdateClient>()>;

    explicit UpdateChecks(ClientFactory factory, QObject *parent = nullptr)
        : QObject(parent), m_factory(std::move(factory))
    {
    }

    std::shared_ptr<const Core::UpdateClient> MakeClient() const { return m_factory(); }

private:
    ClientFactory m_factory;
};

} // namespace Tarnwick::Desktop
