#pragma once

namespace services::google {

// What signs the Drive service's requests for a signed-in user. Opaque to
// everyone but the sign-in client that makes it and the service that uses it.
class Authorizer {
public:
    virtual ~Authorizer() = default;
};

}  // namespace services::google
