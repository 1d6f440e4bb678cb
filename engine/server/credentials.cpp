#include "engine/server/credentials.h"

#include <fstream>

namespace hvn {
namespace engine {
namespace server {

namespace {

/// Compares without an early exit, so that the time taken does not tell
/// how much of a guess was right.
bool sameText(const std::string& a, const std::string& b)
{
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const std::string& longer = a.size() >= b.size() ? a : b;
    for (std::size_t i = 0; i < longer.size(); ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

}  // namespace

bool Credentials::readPassword(const std::string& file, std::string& password, std::string& error)
{
    password.clear();
    if (file.empty())
        return true;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read the password file " + file;
        return false;
    }
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    return true;
}

bool Credentials::load(const std::string& user, const std::string& passwordFile, std::string& error)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_required = !user.empty();
    m_user = user;
    m_file = passwordFile;
    return readPassword(m_file, m_password, error);
}

bool Credentials::reload(std::string& error) const
{
    std::string password;
    std::lock_guard<std::mutex> g(m_lock);
    if (!readPassword(m_file, password, error))
        return false;
    m_password.swap(password);
    return true;
}

bool Credentials::accepts(const std::string& user, const std::string& password) const
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_required)
        return true;
    const bool userOk = sameText(user, m_user);
    const bool passwordOk = sameText(password, m_password);
    return userOk && passwordOk;
}

}  // namespace server
}  // namespace engine
}  // namespace hvn
