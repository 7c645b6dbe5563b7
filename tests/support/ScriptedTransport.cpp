#include "support/ScriptedTransport.h"

#include "Tarnwick.Core/Errors.h"
#include "Tarnwick.Core/Http/HttpErrors.h"

#include <gtest/gtest.h>

namespace Tarnwick::Testing {

void ScriptedTransport::Then(int status, QByteArray body, Core::Http::HttpHeaders headers)
{
    Core::Http::HttpResponse response;
    response.status = status;
    response.reasonPhrase = Core::Http::ReasonPhrase(status);
    response.body = std::move(body);
    response.headers = std::move(headers);
    m_answers.push_back(std::move(response));
}

void ScriptedTransport::ThenFailWith(std::exception_ptr failure)
{
    m_answers.emplace_back(std::move(failure));
}

QCoro::Task<Core::Http::HttpResponse> ScriptedTransport::SendAsync(Core::Http::HttpRequest request,
                                                                   std::stop_token stop)
{
    if (stop.stop_requested())
        throw Core::OperationCanceled();
    m_requests.push_back(request);
    if (m_answers.empty()) {
        ADD_FAILURE() << "unscripted request: " << request.method.toStdString() << ' '
                      << request.url.toString().toStdString();
        throw Core::Http::HttpRequestException(QStringLiteral("unscripted request"));
    }
    Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    if (auto *failure = std::get_if<std::exception_ptr>(&answer))
        std::rethrow_exception(*failure);
    auto response = std::get<Core::Http::HttpResponse>(std::move(answer));
    response.url = request.url;
    co_return response;
}

} // namespace Tarnwick::Testing
