#include "SseReader.h"

#include <QStringDecoder>

#include <algorithm>

namespace Tarnwick::Assistant::Providers {

SseReader::SseReader(std::unique_ptr<Core::Http::IHttpBodyStream> stream) : m_stream(std::move(stream))
{
}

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
    if (!m_gaveEvents && m_head.size() < HeadLimit)
        m_head += bytes.first(std::min(bytes.size(), HeadLimit - m_head.size()));
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    if (m_afterCr && size > 0) {
        m_afterCr = false;
        if (bytes.front() == '\n')
            start = 1;
    }
    // CR and LF never occur inside a character of several bytes, so cutting here splits none.
    for (qsizetype i = start; i < size; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        m_line += bytes.sliced(start, i - start);
        EndLine();
        if (c == '\r') {
            if (i + 1 < size) {
                if (bytes[i + 1] == '\n')
                    ++i;
            } else {
                // The LF of this CR may come with the next bytes.
                m_afterCr = true;
            }
        }
        start = i + 1;
    }
    m_line += bytes.sliced(start);
}

void SseReader::EndLine()
{
    QByteArrayView line(m_line);
    if (m_firstLine) {
        m_firstLine = false;
        if (line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
    }
    // QString::fromUtf8 would drop a byte-order mark at the start of every line; past the body's
    // start the mark belongs to the line. Stateless, a character cut short at the line's end is replaced here
    // rather than kept back for the next line.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    Line(decoder.decode(line));
    m_line.clear();
}

void SseReader::Finish()
{
    if (m_ended)
        return;
    m_ended = true;
    // A last line without its line end still counts.
    if (!m_line.isEmpty())
        EndLine();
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
        if (!m_data.isEmpty()) {
            m_events.push_back({m_name, m_data.join(QLatin1Char('\n'))});
            m_gaveEvents = true;
            m_head.clear();
        }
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
