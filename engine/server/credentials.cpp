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

bool Credentials::load(const std::string& user, const std::string& passwordFile, std::string& error)
{
    m_required = !user.empty();
    m_user = user;
    m_password.clear();
    if (passwordFile.empty())
        return true;
    std::ifstream in(passwordFile, std::ios::binary);
    if (!in) {
        error = "cannot read the password file " + passwordFile;
        return false;
    }
    std::getline(in, m_password);
    if (!m_password.empty() && m_password.back() == '\r')
        m_password.pop_back();
    return true;
}

bool Credentials::accepts(const std::string& user, const std::string& password) const
{
    if (!m_required)
        return true;
    const bool userOk = sameText(user, m_user);
    const bool passwordOk = sameText(password, m_password);
    return userOk && passwordOk;
}

}  // namespace server
}  // namespace engine
}  // namespace hvn
