#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace Tarnwick::Testing {

// Stands in for the system's handler of web addresses (QDesktopServices::setUrlHandler).
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.push_back(url); }
};

} // namespace Tarnwick::Testing
