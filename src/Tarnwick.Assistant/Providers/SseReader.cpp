#include "SseReader.h"

namespace Tarnwick::Assistant::Providers {

SseReader::SseReader(std::unique_ptr<Core::Http::IHttpBodyStream> stream) : m_stream(std::move(stream)) {}

QCoro::Task<std::optional<SseEvent>> SseReader::ReadAsync(std::stop_token stop)
{
    for (;;) {
        if (SseEvent event; Take(event))
            co_return event;
        if (m_ended || !m_stream)
            co_return std::nullopt;
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await m_stream->ReadAsync(stop);
        } catch (...) {
            m_stream.reset();
            m_ended = true;
            throw;
        }
        if (bytes) {
            Feed(*bytes);
        } else {
            m_stream.reset();
            Finish();
        }
    }
}

void SseReader::Feed(QByteArrayView bytes)
{
    const QString text = m_decoder.decode(bytes);
    const qsizetype size = text.size();
    qsizetype start = 0;
    if (m_afterCr && size > 0) {
        m_afterCr = false;
        if (text.front() == QLatin1Char('\n'))
            start = 1;
    }
    for (qsizetype i = start; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        m_line += QStringView(text).sliced(start, i - start);
        Line(m_line);
        m_line.clear();
        if (c == QLatin1Char('\r')) {
            if (i + 1 < size) {
                if (text.at(i + 1) == QLatin1Char('\n'))
                    ++i;
            } else {
                // The LF of this CR may come with the next bytes.
                m_afterCr = true;
            }
        }
        start = i + 1;
    }
    m_line += QStringView(text).sliced(start);
}

void SseReader::Finish()
{
    if (m_ended)
        return;
    m_ended = true;
    // A last line without its line end still counts.
    if (!m_line.isEmpty()) {
        Line(m_line);
        m_line.clear();
    }
    Line(QString());
}

bool SseReader::Take(SseEvent &event)
{
    if (m_events.empty())
        return false;
    event = m_events.front();
    m_events.pop_front();
    return true;
}

void SseReader::Line(const QString &line)
{
    if (line.isEmpty()) {
        if (!m_data.isEmpty())
            m_events.push_back({m_name, m_data.join(QLatin1Char('\n'))});
        m_name.reset();
        m_data.clear();
        return;
    }
    if (line.front() == QLatin1Char(':'))
        return;
    if (line.startsWith(QLatin1String("event:"))) {
        m_name = line.mid(6).trimmed();
        return;
    }
    if (line.startsWith(QLatin1String("data:"))) {
        qsizetype from = 5;
        while (from < line.size() && line.at(from).isSpace())
            ++from;
        m_data.append(line.mid(from));
    }
}

} // namespace Tarnwick::Assistant::Providers
