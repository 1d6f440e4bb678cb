#pragma once
// The description a query holds (queryBase::m_impl).  Internal.

#include "db/protocol/qorp/client/query.h"

#include <string>
#include <vector>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

struct queryBaseImple
{
    mutable std::string m_str;  // the text toString returns
    std::vector<std::string> m_selects;
    std::vector<std::string> m_wheres;
    std::vector<std::string> m_keyValues;
    std::vector<keyValuePtr> m_keyValuesPtr;
    int m_reject = 1;
    int m_limit = 0;
    int m_joinKeySize = 0;
    queryBase::eOptimize m_optimize = queryBase::none;
    nstable::eFindType m_direction = nstable::findForword;
    bool m_all = false;
    bool m_bookmarkAlso : 1;
    bool m_stopAtLimit : 1;
    bool m_seekByBookmarks : 1;

    queryBaseImple() : m_bookmarkAlso(false), m_stopAtLimit(false), m_seekByBookmarks(false) {}
};

/// Escapes a query text in place: every "&" becomes literal, and a quote
/// quotes only at the edges of a token (else it becomes literal).
void autoEscape(std::string& text);

/// A copy of `token` with "&" before every "&" and "'".
std::string escapeValue(const std::string& token);

/// Fills the lists of `q` from a prepared query text (queryString.cpp);
/// throws the tokenizer's error with `q` half filled.
void parseQueryText(const std::string& text, queryBaseImple& q);

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
