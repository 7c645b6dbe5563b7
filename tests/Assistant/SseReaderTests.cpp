#include "support/TestEnvironment.h"

#include "Tarnwick.Assistant/Providers/SseReader.h"
#include "Tarnwick.Core/Http/HttpErrors.h"

#include <gtest/gtest.h>

#include <deque>

using namespace Tarnwick::Assistant::Providers;
using Tarnwick::Testing::Await;

namespace {

std::vector<SseEvent> ReadInPieces(const QByteArray &bytes, const std::vector<qsizetype> &cuts)
{
    SseReader reader;
    std::vector<SseEvent> events;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        reader.Feed(QByteArrayView(bytes).sliced(from, cut - from));
        from = cut;
        for (SseEvent event; reader.Take(event);)
            events.push_back(event);
    }
    reader.Feed(QByteArrayView(bytes).sliced(from));
    reader.Finish();
    for (SseEvent event; reader.Take(event);)
        events.push_back(event);
    return events;
}

SseEvent Named(const char *name, const QString &data)
{
    return {QString::fromUtf8(name), data};
}

SseEvent Plain(const QString &data)
{
    return {std::nullopt, data};
}

std::string Show(const std::vector<SseEvent> &events)
{
    std::string text;
    for (const SseEvent &e : events)
        text += "[" + (e.Name ? e.Name->toStdString() : std::string("-")) + "|" + e.Data.toStdString() + "]";
    return text;
}

// Hands out the scripted pieces one per read, then the end or a failure.
class PieceStream final : public Tarnwick::Core::Http::IHttpBodyStream
{
public:
    PieceStream(std::deque<QByteArray> pieces, bool failAtEnd, int *reads, bool *alive)
        : m_pieces(std::move(pieces)), m_failAtEnd(failAtEnd), m_reads(reads), m_alive(alive)
    {
        *m_alive = true;
    }
    ~PieceStream() override { *m_alive = false; }

    QCoro::Task<std::optional<QByteArray>> ReadAsync(std::stop_token) override
    {
        ++*m_reads;
        if (m_pieces.empty()) {
            if (m_failAtEnd)
                throw Tarnwick::Core::Http::HttpRequestException(QStringLiteral("reset"));
            co_return std::nullopt;
        }
        QByteArray piece = m_pieces.front();
        m_pieces.pop_front();
        co_return piece;
    }

private:
    std::deque<QByteArray> m_pieces;
    bool m_failAtEnd;
    int *m_reads;
    bool *m_alive;
};

} // namespace

TEST(SseReaderTests, EventsAreTheSameUnderEveryChunking)
{
    const QString euro = QString::fromUtf8("\xE2\x82\xAC"); // three bytes in UTF-8
    struct Case
    {
        const char *name;
        QByteArray bytes;
        std::vector<SseEvent> events;
    };
    const std::vector<Case> cases = {
        {"two data lines", "data: a\ndata: b\n\n", {Plain("a\nb")}},
        {"a named event without data gives nothing, the next starts unnamed",
         "event: ping\n\ndata: x\n\n",
         {Plain("x")}},
        {"no blank line at the end", "event: message_start\ndata: {\"a\":1}", {Named("message_start", "{\"a\":1}")}},
        {"comments, id and retry lines are passed over",
         ": hello\nid: 7\nretry: 10\ndata: x\nnocolon\n\n",
         {Plain("x")}},
        {"a bare data line is an empty line of data", "data:\ndata:\n\n", {Plain("\n")}},
        {"field names are case-sensitive", "Data: x\nEVENT: y\ndata: z\n\n", {Plain("z")}},
        {"every leading blank of a value goes", "data:    spaced  \nevent:  name  \n\n", {Named("name", "spaced  ")}},
        {"an event line after data renames the event", "data: 1\nevent: late\n\n", {Named("late", "1")}},
        {"CR line ends", "event: e\rdata: a\rdata: b\r\r", {Named("e", "a\nb")}},
        {"CR LF line ends", "event: e\r\ndata: a\r\n\r\ndata: b\r\n\r\n", {Named("e", "a"), Plain("b")}},
        {"mixed line ends", "data: a\r\ndata: b\rdata: c\n\n", {Plain("a\nb\nc")}},
        {"a byte-order mark before the first line",
         "\xEF\xBB\xBF"
         "data: x\n\n",
         {Plain("x")}},
        // Only the body's first line may start with the mark; on any other line it is part of
        // the field name, which then names no field.
        {"a byte-order mark past the first line",
         "data: x\n\xEF\xBB\xBF"
         "data: y\n\n\xEF\xBB\xBF"
         "data: z\n\n",
         {Plain("x")}},
        {"a second byte-order mark at the start of the body",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "data: x\n\n",
         {}},
        {"a byte-order mark inside a value stays", "data:\xEF\xBB\xBFv\n\n", {Plain(QStringLiteral("\uFEFFv"))}},
        {"characters of several bytes", "data: \xE2\x82\xAC 5\n\n", {Plain(euro + QStringLiteral(" 5"))}},
        {"events after the end marker are events too",
         "data: [DONE]\n\ndata: later\n\n",
         {Plain("[DONE]"), Plain("later")}},
        // Bytes that are not UTF-8 become replacement characters in their own line, and never
        // take the line end or the next line's first byte with them, wherever a read ends.
        {"a character cut short before a line end",
         "data: a\xE2\x82\ndata: b\n\n",
         {Plain(QString::fromUtf8("a\xE2\x82") + QStringLiteral("\nb"))}},
        {"a stray continuation byte and a lead byte before a CR",
         "data: \x80x\xC3\r\rdata: y\n\n",
         {Plain(QString::fromUtf8("\x80x\xC3")), Plain("y")}},
        {"a character cut short at the end of the body", "data: z\xF0\x9F", {Plain(QString::fromUtf8("z\xF0\x9F"))}},
        {"nothing at all", "", {}},
        {"blank lines only", "\n\r\n\r", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, every split into two pieces, and one byte at a time.
        EXPECT_EQ(Show(ReadInPieces(c.bytes, {})), Show(c.events));
        for (qsizetype cut = 1; cut < c.bytes.size(); ++cut)
            ASSERT_EQ(Show(ReadInPieces(c.bytes, {cut})), Show(c.events)) << "cut at " << cut;
        std::vector<qsizetype> everyByte;
        for (qsizetype cut = 1; cut < c.bytes.size(); ++cut)
            everyByte.push_back(cut);
        EXPECT_EQ(Show(ReadInPieces(c.bytes, everyByte)), Show(c.events));
    }
}

TEST(SseReaderTests, ReadsTheBodyOnlyAsFarAsTheNextEventAndLetsItGoAtTheEndOrAFailure)
{
    int reads = 0;
    bool alive = false;
    {
        SseReader reader(std::make_unique<PieceStream>(
            std::deque<QByteArray>{"data: 1\n\nda", "ta: 2\n", "\n", "data: 3"}, false, &reads, &alive));
        EXPECT_EQ(Await(reader.ReadAsync({})), Plain("1"));
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(Await(reader.ReadAsync({})), Plain("2"));
        EXPECT_EQ(reads, 3);
        EXPECT_EQ(Await(reader.ReadAsync({})), Plain("3"));
        EXPECT_FALSE(alive) << "the body goes once it has ended";
        EXPECT_FALSE(Await(reader.ReadAsync({})));
        EXPECT_FALSE(Await(reader.ReadAsync({})));
    }

    reads = 0;
    SseReader failing(
        std::make_unique<PieceStream>(std::deque<QByteArray>{"data: 1\n\ndata: cut"}, true, &reads, &alive));
    EXPECT_EQ(Await(failing.ReadAsync({})), Plain("1"));
    EXPECT_THROW(Await(failing.ReadAsync({})), Tarnwick::Core::Http::HttpRequestException);
    EXPECT_FALSE(alive);

    {
        SseReader abandoned(
            std::make_unique<PieceStream>(std::deque<QByteArray>{"data: 1\n\n", "data: 2\n\n"}, false, &reads, &alive));
        EXPECT_EQ(Await(abandoned.ReadAsync({})), Plain("1"));
        EXPECT_TRUE(alive);
    }
    EXPECT_FALSE(alive);
}
