/*
 * Keeps gtid valid through copies and changes: it points either into the object's own buffer or
 * into the text of a holder that copies share.
 */
#include "db/protocol/qorp/client/binlogPos.h"

#include <cstring>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {
namespace client {

binlogPos::binlogPos() : binlogPosWire(), longGtid(std::make_shared<std::string>()), gtid(gtidBuffer)
{
}

binlogPos::binlogPos(const binlogPos& r) : binlogPosWire(r), longGtid(r.longGtid)
{
    // A pointer into r's buffer would dangle once r is gone, so it moves to this object's copy.
    gtid = (r.gtid == r.gtidBuffer) ? gtidBuffer : r.gtid;
}

binlogPos& binlogPos::operator=(const binlogPos& r)
{
    if (this != &r)
    {
        static_cast<binlogPosWire&>(*this) = r;
        longGtid = r.longGtid;
        gtid = (r.gtid == r.gtidBuffer) ? gtidBuffer : r.gtid;
    }
    return *this;
}

binlogPos::~binlogPos() = default;

void binlogPos::setGtid(const char* v)
{
    if (!v)
    {
        std::memset(gtidBuffer, 0, sizeof(gtidBuffer));
        gtid = gtidBuffer;
        return;
    }
    // Earlier copies keep the old holder and their text.
    longGtid = std::make_shared<std::string>(v);
    gtid = longGtid->c_str();
}

}  // namespace client
}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
