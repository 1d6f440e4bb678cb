#pragma once
// The login the server accepts: none configured (every login is taken), or
// one user with a password read from a file.  Thread-safe once loaded.

#include <string>

namespace hvn {
namespace engine {
namespace server {

class Credentials {
public:
    /// Loads the setting; false with a message (never holding the
    /// password) when the file cannot be read.
    bool load(const std::string& user, const std::string& passwordFile, std::string& error);

    /// Whether a login with this user and password is accepted.
    bool accepts(const std::string& user, const std::string& password) const;

private:
    bool m_required = false;
    std::string m_user;
    std::string m_password;
};

}  // namespace server
}  // namespace engine
}  // namespace hvn
