#pragma once

#include "fakes/FakeServer.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Tarnwick::Testing {

// Some bytes of an event stream and the pause before they are sent; or, with `hangUp`, the
// connection dropped after the pause, mid-body.
struct StreamPiece
{
    std::string bytes;
    std::chrono::milliseconds delay{0};
    bool hangUp = false;
};

// The AI providers' APIs as one loopback HTTPS service: Anthropic's "/v1/messages", OpenAI's
// "/v1/chat/completions" and the model lists of both at "/v1/models". Each request takes the
// next answer queued for its path (status with a body, an event stream, a stream that never
// ends, a key echoed back, a redirect), else 404. Every request is recorded with its headers and
// raw body bytes (Requests()).
class FakeAssistantProviders : public FakeServer
{
public:
    static constexpr const char *Messages = "/v1/messages";
    static constexpr const char *Completions = "/v1/chat/completions";
    static constexpr const char *Models = "/v1/models";

    FakeAssistantProviders();
    ~FakeAssistantProviders() override;

    // A status with a body; content type "application/json" unless given.
    void Answer(const std::string &path, int status, std::string body, std::string contentType = "application/json");
    // A success whose body is the pieces, each sent after its pause, without a declared length.
    void AnswerStream(const std::string &path, std::vector<StreamPiece> pieces);
    // A success that sends one comment line at once and then nothing but more comment lines,
    // until the client leaves or the fake stops.
    void AnswerHanging(const std::string &path);
    // The status with an error body that repeats the key the request carried ("x-api-key", or
    // "Authorization" without its "Bearer ").
    void AnswerEchoingKey(const std::string &path, int status);
    // A 307 to the same path at another address ("https://127.0.0.1:PORT").
    void AnswerRedirect(const std::string &path, const std::string &toBase);

    // Streams still held open by AnswerHanging (0 once every client has left).
    int HangingStreams() const { return m_hanging.load(); }
    // From the first byte sent of the last finished AnswerStream to its last byte.
    std::chrono::nanoseconds LastSendTime() const;

    // One event of Anthropic's stream: "event: NAME", "data: JSON" and a blank line.
    static std::string AnthropicEvent(const std::string &name, const std::string &json);
    // One event of OpenAI's stream: "data: TEXT" and a blank line.
    static std::string OpenAIEvent(const std::string &data);
    // An action the model asks for: its name and its arguments as JSON text.
    struct ToolCall
    {
        std::string name;
        std::string arguments;
    };
    // A whole Anthropic answer as the model streams it: the start, one text block sent in the
    // given pieces with `pause` before each, then one block per call, and the stop
    // ("tool_use" when there are calls, else "end_turn").
    static std::vector<StreamPiece> AnthropicAnswer(const std::vector<std::string> &text,
                                                    const std::vector<ToolCall> &calls = {},
                                                    std::chrono::milliseconds pause = {});
    // The bytes cut at the given offsets into pieces without pauses.
    static std::vector<StreamPiece> Cut(const std::string &bytes, const std::vector<size_t> &offsets);
    // An address on 127.0.0.1 where nothing listens.
    static std::string ClosedBase();

private:
    using Answerer = std::function<void(const httplib::Request &, httplib::Response &)>;
    void Queue(const std::string &path, Answerer answer);
    void Serve(const std::string &path, const httplib::Request &request, httplib::Response &response);

    mutable std::mutex m_queueGate;
    std::map<std::string, std::deque<Answerer>> m_queues;
    std::atomic<int> m_hanging{0};
    std::atomic<std::int64_t> m_lastSendNanos{0};
};

} // namespace Tarnwick::Testing
