#pragma once

// QCoro first: moc cannot read a header that includes <coroutine> before QCoro's own.
#include <QCoro/QCoroTask>

#include "Tarnwick.Core/Http/HttpStream.h"

#include <QString>
#include <QStringDecoder>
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

// Reads server-sent events from a body as its bytes arrive. The bytes are UTF-8 (a leading
// byte-order mark is dropped); a character or a CR LF split between two reads is read whole.
// Lines end at LF, CR or CR LF; "event:" names the event, "data:" adds a line to it, a line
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

private:
    void Line(const QString &line);

    std::unique_ptr<Core::Http::IHttpBodyStream> m_stream;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_line;
    bool m_afterCr = false;
    bool m_ended = false;
    std::optional<QString> m_name;
    QStringList m_data;
    std::deque<SseEvent> m_events;
};

} // namespace Tarnwick::Assistant::Providers
