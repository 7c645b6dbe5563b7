#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace Tarnwick::Testing {

// Stands in for the system's handlers of addresses (QDesktopServices::setUrlHandler), so that a
// test sees what would have opened instead of starting a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.push_back(url); }
};

} // namespace Tarnwick::Testing
