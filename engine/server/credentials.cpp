/*
 * Decides whether a login is accepted, in one of three modes: open to all, one user with a plain
 * password, or a users file of hashes. load and loadUsers each switch the mode and clear the
 * other's fields, and accepts and reload tell the file modes apart by whether m_usersFile is
 * empty. Files are read and parsed before the mutex is taken, so logins wait only for a swap and a
 * failed read changes nothing. hashLine makes lines that readUsers can parse.
 */
#include "engine/server/credentials.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace hvn {
namespace engine {
namespace server {

namespace {

const char ADMIN_WORD[] = "admin";
/// SHA-512 crypt with 16 salt characters.
const char HASH_PREFIX[] = "$6$";
const std::size_t SALT_CHARS = 16;
const char SALT_ALPHABET[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

/// Compares without an early exit, so that the time taken does not tell
/// how much of a guess was right.
bool sameText(const std::string& a, const std::string& b)
{
    // A length difference sets a bit that the later ORs cannot clear, so "ab" and "abc" differ
    // whatever the loop finds.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const std::string& longer = a.size() >= b.size() ? a : b;
    for (std::size_t i = 0; i < longer.size(); ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

bool readPassword(const std::string& file, std::string& password, std::string& error)
{
    password.clear();
    if (file.empty())
        return true;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read the password file " + file;
        return false;
    }
    // Only the first line counts; a trailing carriage return is dropped so that a file with
    // Windows line ends gives the same password.
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return true;
}

/// crypt(3) of a password with the salt (a stored hash); empty on failure.
std::string cryptOf(const std::string& password, const std::string& salt)
{
    std::unique_ptr<crypt_data> data(new crypt_data());
    const char* h = crypt_r(password.c_str(), salt.c_str(), data.get());
    // crypt_r reports failure by null or by a string starting with '*'; both become an empty
    // string here.
    std::string out = h && h[0] != '*' ? std::string(h) : std::string();
    std::memset(data.get(), 0, sizeof(crypt_data));
    return out;
}

}  // namespace

bool Credentials::load(const std::string& user, const std::string& passwordFile, std::string& error)
{
    std::string password;
    if (!readPassword(passwordFile, password, error))
        return false;
    std::lock_guard<std::mutex> g(m_lock);
    // An empty user name turns checking off altogether.
    m_required = !user.empty();
    m_user = user;
    m_password.swap(password);
    m_passwordFile = passwordFile;
    m_usersFile.clear();
    m_users.clear();
    return true;
}

bool Credentials::readUsers(const std::string& file, std::map<std::string, User>& users, std::string& error)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    // The mode is taken from the open descriptor, so the permissions checked below belong to the
    // very file that was read, even if the path is replaced meanwhile.
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        error = "cannot read the users file " + file;
        return false;
    }
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    // Whoever may write the file may give himself any right.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        error = "the users file " + file + " may be written by others than its owner: refused";
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    unsigned number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so the number in an error matches the one an editor
        // shows.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string name, hash, flag, rest;
        if (!(words >> name) || name[0] == '#')
            continue;
        words >> hash >> flag >> rest;
        // A hash must begin with '$' and have at least 3 characters, the third word may only be
        // the admin word, and a fourth word spoils the line. One bad line rejects the whole file.
        if (hash.size() < 3 || hash[0] != '$' || (!flag.empty() && flag != ADMIN_WORD) || !rest.empty()) {
            // The line number only: the line may hold a secret.
            error = "bad line " + std::to_string(number) + " in the users file " + file;
            return false;
        }
        // When a name appears twice, the later line replaces both the hash and the admin right.
        User& u = users[name];
        u.hash = hash;
        u.admin = flag == ADMIN_WORD;
    }
    return true;
}

bool Credentials::loadUsers(const std::string& usersFile, std::string& error)
{
    std::map<std::string, User> users;
    if (!readUsers(usersFile, users, error))
        return false;
    std::lock_guard<std::mutex> g(m_lock);
    m_required = true;
    m_user.clear();
    m_password.clear();
    m_passwordFile.clear();
    m_usersFile = usersFile;
    m_users.swap(users);
    return true;
}

bool Credentials::reload(std::string& error) const
{
    // The paths are copied out so that the mutex is free during the file reading.
    std::string usersFile, passwordFile;
    {
        std::lock_guard<std::mutex> g(m_lock);
        usersFile = m_usersFile;
        passwordFile = m_passwordFile;
    }
    if (!usersFile.empty()) {
        std::map<std::string, User> users;
        if (!readUsers(usersFile, users, error))
            return false;
        std::lock_guard<std::mutex> g(m_lock);
        // Only the contents are exchanged; the mode and the user name stay, which is why just
        // m_users and m_password are mutable.
        m_users.swap(users);
        return true;
    }
    std::string password;
    if (!readPassword(passwordFile, password, error))
        return false;
    std::lock_guard<std::mutex> g(m_lock);
    m_password.swap(password);
    return true;
}

bool Credentials::accepts(const std::string& user, const std::string& password, bool* admin) const
{
    std::unique_lock<std::mutex> g(m_lock);
    if (admin)
        *admin = false;
    if (!m_required) {
        if (admin)
            *admin = true;
        return true;
    }
    if (m_usersFile.empty()) {
        // Both comparisons run before they are combined, so a wrong user name does not skip the
        // password's.
        const bool userOk = sameText(user, m_user);
        const bool passwordOk = sameText(password, m_password);
        if (admin)
            *admin = userOk && passwordOk;
        return userOk && passwordOk;
    }
    auto it = m_users.find(user);
    if (it == m_users.end())
        return false;
    // Copied because a reload may swap the map once the lock is released. The hashing is slow by
    // design and would otherwise hold up every other login.
    const User u = it->second;
    g.unlock();
    // The stored hash serves as the salt argument, since crypt reads the method and salt from its
    // start. A failed crypt gives an empty string, which cannot match a stored hash of 3 or more
    // characters.
    const bool ok = sameText(cryptOf(password, u.hash), u.hash);
    if (admin)
        *admin = ok && u.admin;
    return ok;
}

std::string Credentials::hashLine(const std::string& user, const std::string& password, std::string& error)
{
    // These names would not survive readUsers, which splits at white space and skips lines
    // starting with '#'.
    if (user.empty() || user.find_first_of(" \t\r\n") != std::string::npos || user[0] == '#') {
        error = "a user name may not be empty, begin with # or hold spaces";
        return std::string();
    }
    unsigned char random[SALT_CHARS];
    std::ifstream in("/dev/urandom", std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(random), sizeof random)) {
        error = "no random bytes for the salt";
        return std::string();
    }
    std::string salt = HASH_PREFIX;
    // The alphabet has 64 characters and 256 is a multiple of 64, so each is equally likely. A
    // byte of 200 gives index 8, the character '6'.
    for (unsigned char b : random)
        salt.push_back(SALT_ALPHABET[b % (sizeof SALT_ALPHABET - 1)]);
    const std::string hash = cryptOf(password, salt);
    if (hash.empty()) {
        error = "crypt(3) made no hash";
        return std::string();
    }
    // The line carries no admin word, so the user is an ordinary one unless it is added by hand.
    return user + " " + hash;
}

}  // namespace server
}  // namespace engine
}  // namespace hvn
