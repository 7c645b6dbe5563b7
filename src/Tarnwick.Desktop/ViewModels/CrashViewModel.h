#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

namespace Tarnwick::Desktop {

// The texts of the crash window for one report.
class CrashViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the crash handling.")
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(QString heading READ Heading CONSTANT)
    Q_PROPERTY(QString note READ Note CONSTANT)
    Q_PROPERTY(QString details READ Details CONSTANT)
    Q_PROPERTY(QString emailToolTip READ EmailToolTip CONSTANT)
    Q_PROPERTY(QString emailLink READ EmailLink CONSTANT)
    Q_PROPERTY(QString statusText READ StatusText NOTIFY statusTextChanged)

public:
    CrashViewModel(QString appName, QString report, bool lastTime, QObject *parent = nullptr);

    QString Title() const { return m_appName; }
    QString Heading() const;
    QString Note() const;
    QString Details() const { return m_report; }
    QString EmailSubject() const;
    QString EmailToolTip() const;
    QString EmailLink() const;
    QString StatusText() const { return m_statusText; }

    // After the view put the details on the clipboard.
    Q_INVOKABLE void markCopied();

signals:
    void statusTextChanged();

private:
    QString m_appName;
    QString m_report;
    bool m_lastTime;
    QString m_statusText;
};

// The texts of the About window.
class AboutViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window.")
    Q_PROPERTY(QString title READ Title CONSTANT)
    Q_PROPERTY(QString nameText READ NameText CONSTANT)
    Q_PROPERTY(QString versionText READ VersionText CONSTANT)
    Q_PROPERTY(QString note READ Note CONSTANT)
    Q_PROPERTY(QString websiteText READ WebsiteText CONSTANT)
    Q_PROPERTY(QString websiteAddress READ WebsiteAddress CONSTANT)
    Q_PROPERTY(QString supportText READ SupportText CONSTANT)
    Q_PROPERTY(QString supportLink READ SupportLink CONSTANT)

public:
    AboutViewModel(QString appName, QString note, QObject *parent = nullptr);

    QString Title() const { return QStringLiteral("About ") + m_appName; }
    QString NameText() const { return m_appName; }
    QString VersionText() const;
    QString Note() const { return m_note; }
    QString WebsiteText() const;
    QString WebsiteAddress() const;
    QString SupportText() const;
    QString SupportLink() const;

private:
    QString m_appName;
    QString m_note;
};

} // namespace Tarnwick::Desktop
