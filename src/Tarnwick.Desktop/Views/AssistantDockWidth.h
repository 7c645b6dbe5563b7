#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

namespace Tarnwick::Desktop {

// The assistant dock's width, kept in assistant-dock.txt in the data folder as a plain whole
// number. Read strictly: anything but a finite number of at least 300 reads as 400.
class AssistantDockWidth : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double defaultWidth READ DefaultValue CONSTANT)
    Q_PROPERTY(double smallest READ SmallestValue CONSTANT)
    Q_PROPERTY(double roomKept READ RoomKeptValue CONSTANT)

public:
    static constexpr double Default = 400;
    static constexpr double Smallest = 300;
    static constexpr double RoomKept = 360;

    using QObject::QObject;

    static QString File();
    // The width a file's text gives.
    static double Parse(const QString &text);
    static double Load(const QString &path);
    // Rounded half to even; a failure to write is ignored.
    static void Save(const QString &path, double width);
    // The width a drag step gives: never below 300, never above the window less the room kept
    // for the rest of it (but 300 at least); without a window no upper bound.
    static double Dragged(double width, double movement, double windowWidth, double roomKept = RoomKept);

    Q_INVOKABLE double load() const { return Load(File()); }
    Q_INVOKABLE void save(double width) const { Save(File(), width); }
    Q_INVOKABLE double dragged(double width, double movement, double windowWidth, double roomKept) const
    {
        return Dragged(width, movement, windowWidth, roomKept);
    }

private:
    double DefaultValue() const { return Default; }
    double SmallestValue() const { return Smallest; }
    double RoomKeptValue() const { return RoomKept; }
};

} // namespace Tarnwick::Desktop
