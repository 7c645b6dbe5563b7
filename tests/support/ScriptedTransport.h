#pragma once

#include "Tarnwick.Core/Http/IHttpTransport.h"

#include <deque>
#include <exception>
#include <functional>
#include <variant>
#include <vector>

namespace Tarnwick::Testing {

// A transport that answers from a queue and records every request; an unscripted call fails
// the test. For testing request steps (retry, authentication, logging) without a server.
class ScriptedTransport final : public Core::Http::IHttpTransport
{
public:
    using Answer = std::variant<Core::Http::HttpResponse, std::exception_ptr>;

    void Then(Core::Http::HttpResponse response) { m_answers.push_back(std::move(response)); }
    void Then(int status, QByteArray body = {}, Core::Http::HttpHeaders headers = {});
    template<typename E>
    void ThenFail(E failure)
    {
        ThenFailWith(std::make_exception_ptr(std::move(failure)));
    }
    void ThenFailWith(std::exception_ptr failure);

    QCoro::Task<Core::Http::HttpResponse> SendAsync(Core::Http::HttpRequest request, std::stop_token stop) override;

    const std::vector<Core::Http::HttpRequest> &Requests() const { return m_requests; }
    std::size_t Remaining() const { return m_answers.size(); }

private:
    std::deque<Answer> m_answers;
    std::vector<Core::Http::HttpRequest> m_requests;
};

} // namespace Tarnwick::Testing
