#pragma once

#include "fakes/FakeServer.h"

#include <string>

namespace Tarnwick::Testing {

// Microsoft Graph's photo endpoints. Unscripted paths answer 404 (a user without a photo);
// Script() the two paths for other answers, or Stream() a body that declares no length.
class FakeGraphPhotos : public FakeServer
{
public:
    static constexpr const char *SmallPhotoPath = "/v1.0/me/photos/48x48/$value";
    static constexpr const char *PhotoPath = "/v1.0/me/photo/$value";

    FakeGraphPhotos() = default;

    // Every GET of the path answers 200 with `size` bytes sent in chunks, with no Content-Length.
    void Stream(const std::string &path, std::size_t size);

    // The Authorization header of each request, in order.
    std::vector<std::string> Authorizations() const;
};

} // namespace Tarnwick::Testing
