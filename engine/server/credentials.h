#pragma once
// The login the server accepts: none configured (every login is taken), or
// one user with a password read from a file.  Thread-safe once loaded; a
// reload (operation 96) reads the file again while logins go on.

#include <mutex>
#include <string>

namespace hvn {
namespace engine {
namespace server {

class Credentials {
public:
    /// Loads the setting; false with a message (never holding the
    /// password) when the file cannot be read.
    bool load(const std::string& user, const std::string& passwordFile, std::string& error);

    /// Reads the password file of the last load again; false with a
    /// message (the setting then stays as it was) when it cannot be read.
    bool reload(std::string& error) const;

    /// Whether a login with this user and password is accepted.
    bool accepts(const std::string& user, const std::string& password) const;

private:
    static bool readPassword(const std::string& file, std::string& password, std::string& error);

    mutable std::mutex m_lock;
    std::string m_file;
    bool m_required = false;
    std::string m_user;
    mutable std::string m_password;
};

}  // namespace server
}  // namespace engine
}  // namespace hvn
