#include "fakes/FakeGraphPhotos.h"

#include <memory>
#include <regex>

namespace Tarnwick::Testing {

namespace {

std::string Escaped(const std::string &path)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(path, special, R"(\$&)");
}

} // namespace

void FakeGraphPhotos::Stream(const std::string &path, std::size_t size)
{
    Route("GET", Escaped(path), [size](const httplib::Request &, httplib::Response &response) {
        auto sent = std::make_shared<std::size_t>(0);
        response.set_chunked_content_provider("image/jpeg", [size, sent](size_t, httplib::DataSink &sink) {
            if (*sent >= size) {
                sink.done();
                return true;
            }
            const std::size_t chunk = std::min<std::size_t>(64 * 1024, size - *sent);
            const std::string bytes(chunk, '\xFF');
            *sent += chunk;
            return sink.write(bytes.data(), bytes.size());
        });
    });
}

std::vector<std::string> FakeGraphPhotos::Authorizations() const
{
    std::vector<std::string> seen;
    for (const auto &request : Requests())
        seen.push_back(request.Header("Authorization").value_or(std::string()));
    return seen;
}

} // namespace Tarnwick::Testing
