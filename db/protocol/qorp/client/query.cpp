// query: the builder members over queryBase.
#include "db/protocol/qorp/client/query.h"

#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

namespace {

// Wraps the queryBase builders so that they return query&, which lets a chain of calls go on with
// members only query has. The null tests become ordinary terms through addLogic, with one of these
// two operators and an empty value, so they take as many tokens as other terms. The where forms
// start a new condition and drop the seek values, while the and/or forms append to the condition
// in place.
const char IS_NULL[] = "<==>";
const char IS_NOT_NULL[] = "<!=>";

}  // namespace

query::query() {}

query::query(const query& r) : queryBase(r) {}

query& query::operator=(const query& r)
{
    queryBase::operator=(r);
    return *this;
}

query::~query() {}

query* query::create() { return new query(); }

query& query::reset()
{
    queryBase::reset();
    return *this;
}

// Names are added to those of earlier calls. A leading "*" returns at once, so select("*", "id")
// empties the list and does not add "id".
query& query::select(const char* name, const char* name1, const char* name2, const char* name3,
                     const char* name4, const char* name5, const char* name6, const char* name7,
                     const char* name8, const char* name9, const char* name10)
{
    if (name && std::strcmp(name, "*") == 0)
    {
        clearSelectFields();
        return *this;
    }
    for (const char* n : {name, name1, name2, name3, name4, name5, name6, name7, name8, name9, name10})
        if (n)
            addField(n);
    return *this;
}

query& query::whereIsNull(const char* name)
{
    addLogic(name, IS_NULL, "");
    return *this;
}

query& query::whereIsNotNull(const char* name)
{
    addLogic(name, IS_NOT_NULL, "");
    return *this;
}

query& query::andIsNull(const char* name)
{
    addLogic("and", name, IS_NULL, "");
    return *this;
}

query& query::andIsNotNull(const char* name)
{
    addLogic("and", name, IS_NOT_NULL, "");
    return *this;
}

query& query::orIsNull(const char* name)
{
    addLogic("or", name, IS_NULL, "");
    return *this;
}

query& query::orIsNotNull(const char* name)
{
    addLogic("or", name, IS_NOT_NULL, "");
    return *this;
}

query& query::segmentsForInValue(int n)
{
    joinKeySize(n);
    return *this;
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
