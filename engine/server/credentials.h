#pragma once
// The logins the server accepts: none configured (every login is taken, with
// every right), one user with a password read from a file (that user is the
// administrator), or a users file of salted crypt(3) hashes, one user a line
// ("name hash [admin]").  Thread-safe; reload reads the files again while
// logins go on.  No password is kept beyond the one-user file's.

#include <map>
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
    /// Loads a users file instead; false with a message when it cannot be
    /// read, has a bad line, or others than its owner may write it.
    bool loadUsers(const std::string& usersFile, std::string& error);
    /// Reads the configured file again; on failure the old setting stays.
    bool reload(std::string& error) const;

    /// Whether a login with this user and password is accepted; `admin`
    /// tells whether the user has the administrator's rights.
    bool accepts(const std::string& user, const std::string& password, bool* admin = nullptr) const;

    /// A users-file line for `user` with a new salted hash of `password`;
    /// empty with `error` when no hash can be made.
    static std::string hashLine(const std::string& user, const std::string& password, std::string& error);

private:
    struct User {
        std::string hash;
        bool admin = false;
    };
    static bool readUsers(const std::string& file, std::map<std::string, User>& users, std::string& error);

    mutable std::mutex m_lock;
    bool m_required = false;
    std::string m_user;
    mutable std::string m_password;
    std::string m_passwordFile;
    std::string m_usersFile;
    mutable std::map<std::string, User> m_users;
};

}  // namespace server
}  // namespace engine
}  // namespace hvn
