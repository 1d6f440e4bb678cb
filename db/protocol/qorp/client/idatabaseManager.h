#pragma once
// idatabaseManager: the source of one open database and its tables for code
// that should not care how the database was obtained (owned by the manager
// or borrowed from the connection pool).  A manager is used by one thread at
// a time and takes no lock.  Failures throw hvn::rtl::exception.

#include "db/protocol/qorp/qorpBase.h"

#include <cstdint>
#include <memory>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

class table;
class database;
class connectParams;
struct binlogPos;

typedef std::shared_ptr<table> table_ptr;

class idatabaseManager
{
public:
    virtual ~idatabaseManager() {}
    virtual void reset(int waitSec) = 0;
    /// The table of that name, opened on first request and cached.
    virtual table_ptr table(const char* name) = 0;
    virtual database* db() const = 0;
    virtual void use(const connectParams* param = nullptr) = 0;
    virtual void unUse() = 0;
    virtual void setOption(std::int64_t v) = 0;
    virtual std::int64_t option() = 0;
    virtual void beginTrn(short bias) = 0;
    virtual void endTrn() = 0;
    virtual void abortTrn() = 0;
    /// The transaction nesting, 0 without a transaction.
    virtual int enableTrn() = 0;
    virtual void beginSnapshot(short bias = CONSISTENT_READ, binlogPos* bpos = nullptr) = 0;
    virtual void endSnapshot() = 0;
    virtual const char* uri() const = 0;
    virtual char mode() const = 0;
    virtual bool isOpened() const = 0;
    virtual short stat() const = 0;
    virtual unsigned char* clientID() const = 0;
    /// Called before a pooled manager goes back to the pool: nothing of this
    /// borrower (transaction, snapshot, filters, record locks) may reach the
    /// next one.  Makes no call when nothing is open.
    virtual void endBorrow()
    {
        while (enableTrn() > 0)
            abortTrn();
    }
};

typedef std::shared_ptr<idatabaseManager> dbmanager_ptr;

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
