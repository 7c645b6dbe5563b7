#include "fakes/FakeAssistantProviders.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <thread>

namespace Tarnwick::Testing {

using Clock = std::chrono::steady_clock;

FakeAssistantProviders::FakeAssistantProviders() : FakeServer(FakeServerOptions::Deferred())
{
    for (const auto &[method, path] :
         {std::pair<std::string, std::string>{"POST", Messages}, {"POST", Completions}, {"GET", Models}}) {
        Route(method, path, [this, path = path](const httplib::Request &request, httplib::Response &response) {
            Serve(path, request, response);
        });
    }
    Start();
}

FakeAssistantProviders::~FakeAssistantProviders()
{
    Stop();
}

void FakeAssistantProviders::Queue(const std::string &path, Answerer answer)
{
    std::lock_guard lock(m_queueGate);
    m_queues[path].push_back(std::move(answer));
}

void FakeAssistantProviders::Serve(const std::string &path, const httplib::Request &request,
                                   httplib::Response &response)
{
    Answerer answer;
    {
        std::lock_guard lock(m_queueGate);
        auto &queue = m_queues[path];
        if (!queue.empty()) {
            answer = std::move(queue.front());
            queue.pop_front();
        }
    }
    if (!answer) {
        response.status = 404;
        response.set_content("nothing scripted for " + path, "text/plain");
        return;
    }
    answer(request, response);
}

void FakeAssistantProviders::Answer(const std::string &path, int status, std::string body, std::string contentType)
{
    Queue(path, [status, body = std::move(body), contentType = std::move(contentType)](const httplib::Request &,
                                                                                       httplib::Response &response) {
        response.status = status;
        response.set_content(body, contentType);
    });
}

void FakeAssistantProviders::AnswerStream(const std::string &path, std::vector<StreamPiece> pieces)
{
    Queue(path, [this, pieces = std::move(pieces)](const httplib::Request &, httplib::Response &response) {
        struct Progress
        {
            size_t next = 0;
            Clock::time_point first;
        };
        auto progress = std::make_shared<Progress>();
        response.set_chunked_content_provider(
            "text/event-stream", [this, pieces, progress](size_t, httplib::DataSink &sink) {
                if (progress->next == pieces.size()) {
                    m_lastSendNanos =
                        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - progress->first).count();
                    sink.done();
                    return true;
                }
                const StreamPiece &piece = pieces[progress->next++];
                if (piece.delay.count() > 0 && !Sleep(piece.delay))
                    return false;
                if (piece.hangUp)
                    return false;
                if (progress->next == 1)
                    progress->first = Clock::now();
                return piece.bytes.empty() || sink.write(piece.bytes.data(), piece.bytes.size());
            });
    });
}

void FakeAssistantProviders::AnswerHanging(const std::string &path)
{
    Queue(path, [this](const httplib::Request &, httplib::Response &response) {
        auto started = std::make_shared<bool>(false);
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, started](size_t, httplib::DataSink &sink) {
                if (!*started) {
                    *started = true;
                    ++m_hanging;
                } else if (!Sleep(std::chrono::milliseconds(50))) {
                    return false;
                }
                // A comment keeps the exchange open and finds out when the client has gone.
                static const std::string line = ": still thinking\n";
                return sink.write(line.data(), line.size());
            },
            [this, started](bool) {
                if (*started)
                    --m_hanging;
            });
    });
}

void FakeAssistantProviders::AnswerEchoingKey(const std::string &path, int status)
{
    Queue(path, [status](const httplib::Request &request, httplib::Response &response) {
        std::string key = request.get_header_value("x-api-key");
        if (key.empty()) {
            key = request.get_header_value("Authorization");
            if (key.rfind("Bearer ", 0) == 0)
                key = key.substr(7);
        }
        nlohmann::json body = {{"error", {{"type", "authentication_error"}, {"message", "invalid key: " + key}}}};
        response.status = status;
        response.set_content(body.dump(), "application/json");
    });
}

void FakeAssistantProviders::AnswerRedirect(const std::string &path, const std::string &toBase)
{
    Queue(path, [path, toBase](const httplib::Request &, httplib::Response &response) {
        Apply(FakeResponse::Redirect(307, toBase + path), response);
    });
}

std::chrono::nanoseconds FakeAssistantProviders::LastSendTime() const
{
    return std::chrono::nanoseconds(m_lastSendNanos.load());
}

std::string FakeAssistantProviders::AnthropicEvent(const std::string &name, const std::string &json)
{
    return "event: " + name + "\ndata: " + json + "\n\n";
}

std::vector<StreamPiece> FakeAssistantProviders::AnthropicAnswer(const std::vector<std::string> &text,
                                                                 const std::vector<ToolCall> &calls,
                                                                 std::chrono::milliseconds pause)
{
    using nlohmann::json;
    std::vector<StreamPiece> pieces;
    const auto event = [&pieces](const std::string &name, const json &data, std::chrono::milliseconds delay = {}) {
        pieces.push_back({AnthropicEvent(name, data.dump()), delay});
    };
    event("message_start", {{"type", "message_start"},
                            {"message",
                             {{"id", "msg_fake"},
                              {"model", "claude-fake"},
                              {"role", "assistant"},
                              {"usage", {{"input_tokens", 100}, {"output_tokens", 1}}}}}});
    int index = 0;
    if (!text.empty()) {
        event("content_block_start",
              {{"type", "content_block_start"}, {"index", index}, {"content_block", {{"type", "text"}, {"text", ""}}}});
        for (const std::string &piece : text) {
            event("content_block_delta",
                  {{"type", "content_block_delta"},
                   {"index", index},
                   {"delta", {{"type", "text_delta"}, {"text", piece}}}},
                  pause);
        }
        event("content_block_stop", {{"type", "content_block_stop"}, {"index", index}});
        ++index;
    }
    for (const ToolCall &call : calls) {
        event("content_block_start", {{"type", "content_block_start"},
                                      {"index", index},
                                      {"content_block",
                                       {{"type", "tool_use"},
                                        {"id", "toolu_" + std::to_string(index)},
                                        {"name", call.name},
                                        {"input", json::object()}}}});
        event("content_block_delta", {{"type", "content_block_delta"},
                                      {"index", index},
                                      {"delta", {{"type", "input_json_delta"}, {"partial_json", call.arguments}}}});
        event("content_block_stop", {{"type", "content_block_stop"}, {"index", index}});
        ++index;
    }
    event("message_delta",
          {{"type", "message_delta"},
           {"delta", {{"stop_reason", calls.empty() ? "end_turn" : "tool_use"}, {"stop_sequence", nullptr}}},
           {"usage", {{"output_tokens", 42}}}});
    event("message_stop", {{"type", "message_stop"}});
    return pieces;
}

std::string FakeAssistantProviders::OpenAIEvent(const std::string &data)
{
    return "data: " + data + "\n\n";
}

std::vector<StreamPiece> FakeAssistantProviders::Cut(const std::string &bytes, const std::vector<size_t> &offsets)
{
    std::vector<StreamPiece> pieces;
    size_t from = 0;
    for (size_t offset : offsets) {
        pieces.push_back({bytes.substr(from, offset - from), {}});
        from = offset;
    }
    pieces.push_back({bytes.substr(from), {}});
    return pieces;
}

std::string FakeAssistantProviders::ClosedBase()
{
    FakeServer gone;
    const std::string base = gone.BaseUrl().toStdString();
    gone.Stop();
    return base;
}

} // namespace Tarnwick::Testing
