#pragma once

// QCoro first: moc cannot read a header that includes <coroutine> before QCoro's own.
#include <QCoro/QCoroTask>

#include "Tarnwick.Core/Http/HttpStream.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <stop_token>

namespace Tarnwick::Assistant::Providers {

// One server-sent event: the name of its last "event:" line (none without one) and its "data:"
// lines joined by LF.
struct SseEvent
{
    std::optional<QString> Name{};
    QString Data{};

    bool operator==(const SseEvent &) const = default;
};

// Reads server-sent events from a body as its bytes arrive. The bytes are UTF-8 (a byte-order
// mark is dropped at the body's start only). Lines are cut on the raw bytes and each is decoded
// whole, so the same bytes give the same events however the reads split them, bytes that are not
// UTF-8 included. Lines end at LF, CR or CR LF; "event:" names the event, "data:" adds a line to it, a line
// beginning with ":" is a comment, every other line is passed over, and an empty line ends the
// event. An event without data is never given. The end of the body ends the last event.
class SseReader
{
public:
    // Owns the stream, and lets it go when the events end, fail, or the reader goes.
    explicit SseReader(std::unique_ptr<Core::Http::IHttpBodyStream> stream = nullptr);

    // The next event, read only as far as needed; none once the body has ended. A read failure
    // of the body passes on, after the body has been let go.
    QCoro::Task<std::optional<SseEvent>> ReadAsync(std::stop_token stop);

    // The reading without a stream: bytes in, events out.
    void Feed(QByteArrayView bytes);
    void Finish();
    // Moves the next complete event into `event`; false when there is none yet.
    bool Take(SseEvent &event);

    // The first bytes of the body (at most HeadLimit), kept until the body has given an event:
    // what a body that is no event stream says instead (a JSON error, a web page).
    static constexpr qsizetype HeadLimit = 64 * 1024;
    const QByteArray &Head() const { return m_head; }
    bool GaveEvents() const { return m_gaveEvents; }

private:
    void EndLine();
    void Line(const QString &line);

    std::unique_ptr<Core::Http::IHttpBodyStream> m_stream;
    QByteArray m_line;
    QByteArray m_head;
    bool m_firstLine = true;
    bool m_gaveEvents = false;
    bool m_afterCr = false;
    bool m_ended = false;
    std::optional<QString> m_name;
    QStringList m_data;
    std::deque<SseEvent> m_events;
};

} // namespace Tarnwick::Assistant::Providers
