// Database handles: status and settings, connections, transactions and
// snapshots, the process-wide settings, and replication positions.
#include "php/functions/units.h"

#include "db/protocol/qorp/client/binlogPos.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/qorpBase.h"
#include "db/protocol/qorp/statusCodes.h"

#include <cstring>
#include <vector>

namespace {

namespace qorp = hvn::db::protocol::qorp;
namespace client = hvn::db::protocol::qorp::client;
using namespace hvn::php;

// The static_cast checks nothing at run time, so this may only be used on an argument whose row
// declares it with typeId::t_p_hvn_client_nsdatabase, as self does for slot 0. The reference stays
// tied to the object behind v.p; nothing is copied or taken over.
client::nsdatabase& db(const argValue& v)
{
    return *static_cast<client::nsdatabase*>(v.p);
}

// Same contract as db(), for arguments declared with typeId::t_p_hvn_client_binlogPos. The field
// getters below read straight through this reference.
client::binlogPos& pos(const argValue& v)
{
    return *static_cast<client::binlogPos*>(v.p);
}

// The operations need a text: PHP NULL reads as the empty one.
const char* text(const argValue& v)
{
    // After this step a NULL and an empty PHP string look the same to the callee, and the pointer
    // handed on is never null.
    return v.s ? v.s : "";
}

// Rows that start with self have the handle in a[0], so their own arguments begin at a[1] and the
// count n includes the handle: n == 1 means that nothing but the handle was passed.
constexpr rowArg self = in(arg::self, typeId::t_p_hvn_client_nsdatabase);
// qorpErr is given the buffer without its size, so this number has to stay large enough for the
// longest status text it can write, with the closing zero.
constexpr std::size_t statusTextSize = 1024;
// Both the length of the buffer and the size reported to getCreateViewSql come from this constant,
// so the two cannot drift apart. It is an unsigned int because the call takes the address of such
// a variable.
constexpr unsigned int createSqlSize = 65000;

// One row serves both connect overloads. With two arguments n > 2 is false and a[2] is not read,
// so the flag becomes false; with three, the flag is the boolean that was passed.
const row connectNow = fn(
    "nsdatabase_connect", [](const argValue* a, int n, resultValue& r) { r.b = db(a[0]).connect(text(a[1]), n > 2 && a[2].b); },
    res::boolean, typeId::count, self, in(arg::text), opt(arg::boolean));
// One row serves both disconnect overloads. Leaving the text out and passing NULL give the same
// call, since both end as the empty text.
const row disconnectNow = fn(
    "nsdatabase_disconnect", [](const argValue* a, int n, resultValue& r) { r.b = db(a[0]).disconnect(n > 1 ? text(a[1]) : ""); },
    res::boolean, typeId::count, self, opt(arg::text));

}  // namespace

// The object is allocated here and kept nowhere else, so the result is marked res::owned. A
// borrowed result, such as the one of nsdatabase_clientID, must not be marked that way.
QV_FUNCTION(new_nsdatabase, "new_nsdatabase",
            [](const argValue*, int, resultValue& r) { r.p = new client::nsdatabase(); },
            res::owned, typeId::t_p_hvn_client_nsdatabase)
QV_FUNCTION(nsdatabase_stat, "nsdatabase_stat",
            [](const argValue* a, int, resultValue& r) { r.i = db(a[0]).stat(); },
            res::integer, typeId::count, self)
QV_FUNCTION(nsdatabase_statmsg, "nsdatabase_statMsg",
            [](const argValue* a, int, resultValue& r) {
                // The result carries only a pointer, so the buffer has to outlive this lambda; an
                // automatic array would be gone on return. Each thread has its own buffer, and the
                // next call on the same thread overwrites it.
                thread_local char buffer[statusTextSize];
                // The buffer still holds the text of the previous call. Clearing it means that a
                // call which writes nothing yields an empty text and not an old message.
                std::memset(buffer, 0, sizeof buffer);
                db(a[0]).qorpErr(nullptr, buffer);
                r.s = buffer;
            },
            res::text, typeId::count, self)
QV_FUNCTION(nsdatabase_clientid, "nsdatabase_clientID",
            [](const argValue* a, int, resultValue& r) { r.p = db(a[0]).clientID(); },
            res::borrowed, typeId::t_p_unsigned_char, self)
QV_FUNCTION(nsdatabase_uri, "nsdatabase_uri",
            [](const argValue* a, int, resultValue& r) { r.s = db(a[0]).uri(); },
            res::text, typeId::count, self)
QV_FUNCTION(nsdatabase_urimode, "nsdatabase_uriMode",
            [](const argValue* a, int, resultValue& r) { r.b = db(a[0]).uriMode(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(nsdatabase_opentablecount, "nsdatabase_openTableCount",
            [](const argValue* a, int, resultValue& r) { r.i = db(a[0]).openTableCount(); },
            res::integer, typeId::count, self)
QV_FUNCTION(nsdatabase_lockwaitcount, "nsdatabase_lockWaitCount",
            [](const argValue* a, int, resultValue& r) { r.i = db(a[0]).lockWaitCount(); },
            res::integer, typeId::count, self)
QV_FUNCTION(nsdatabase_setlockwaitcount, "nsdatabase_setLockWaitCount",
            [](const argValue* a, int, resultValue&) { db(a[0]).setLockWaitCount(static_cast<short>(a[1].i)); },
            res::null, typeId::count, self, in(arg::integer))
QV_FUNCTION(nsdatabase_lockwaittime, "nsdatabase_lockWaitTime",
            [](const argValue* a, int, resultValue& r) { r.i = db(a[0]).lockWaitTime(); },
            res::integer, typeId::count, self)
QV_FUNCTION(nsdatabase_setlockwaittime, "nsdatabase_setLockWaitTime",
            [](const argValue* a, int, resultValue&) { db(a[0]).setLockWaitTime(static_cast<short>(a[1].i)); },
            res::null, typeId::count, self, in(arg::integer))
QV_FUNCTION(nsdatabase_setlocalsharing, "nsdatabase_setLocalSharing",
            [](const argValue* a, int, resultValue&) { db(a[0]).setLocalSharing(a[1].b); },
            res::null, typeId::count, self, in(arg::boolean))
QV_FUNCTION(nsdatabase_uselongfilename, "nsdatabase_useLongFilename",
            [](const argValue* a, int, resultValue& r) { r.b = db(a[0]).useLongFilename(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(nsdatabase_setuselongfilename, "nsdatabase_setUseLongFilename",
            [](const argValue* a, int, resultValue&) { db(a[0]).setUseLongFilename(a[1].b); },
            res::null, typeId::count, self, in(arg::boolean))
QV_FUNCTION(nsdatabase_setusequorvella, "nsdatabase_setUseQuorvella",
            [](const argValue* a, int, resultValue& r) { r.b = db(a[0]).setUseQuorvella(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(nsdatabase_isusequorvella, "nsdatabase_isUseQuorvella",
            [](const argValue* a, int, resultValue& r) { r.b = db(a[0]).isUseQuorvella(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(nsdatabase_isquorvellauri, "nsdatabase_isQuorvellaUri",
            [](const argValue* a, int, resultValue& r) { r.b = client::nsdatabase::isQuorvellaUri(text(a[1])); },
            res::boolean, typeId::count, self, in(arg::text))
QV_FUNCTION(nsdatabase_isassociate, "nsdatabase_isAssociate",
            [](const argValue* a, int, resultValue& r) { r.b = db(a[0]).isAssociate(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(nsdatabase_readdatabasedirectory, "nsdatabase_readDatabaseDirectory",
            [](const argValue* a, int, resultValue& r) {
                // The text is built inside the result itself, so no thread_local buffer is needed
                // here. Clearing it first gives an empty text if the call below writes nothing.
                std::memset(r.text, 0, sizeof r.text);
                // The size passed is 255 while r.text has a byte at index 255, which leaves one
                // byte beyond the range the call may fill.
                db(a[0]).readDatabaseDirectory(r.text, 255);
                // If the call fills bytes 0 to 254 without a zero, this byte still ends the text.
                // Raising the 255 above means moving this index with it, and r.text must be large
                // enough for both.
                r.text[255] = 0;
                // The pointer leads into r, so the text lives exactly as long as this result
                // object.
                r.s = r.text;
            },
            res::text, typeId::count, self)
QV_FUNCTION(nsdatabase_getcreateviewsql, "nsdatabase_getCreateViewSql",
            [](const argValue* a, int, resultValue& r) {
                // The 65000 bytes live on the heap, off the thread's stack, and stay valid after
                // the lambda returns. The vector keeps its capacity between calls, so later calls
                // on the thread reuse the memory.
                thread_local std::vector<char> buffer;
                // Sets the length and clears every byte in one step, so no part of an earlier,
                // longer statement can show up behind a shorter one.
                buffer.assign(createSqlSize, 0);
                // A fresh local for each call: its address is passed on, so the callee is free to
                // change it without affecting the next call.
                unsigned int size = createSqlSize;
                // The value left in size is not read afterwards. The end of the text is found by
                // its zero byte, which is why the clearing before and the closing zero after this
                // call both matter.
                db(a[0]).getCreateViewSql(text(a[1]), buffer.data(), &size);
                // Index 64999 is forced to zero, so the text ends inside the buffer even if all
                // 65000 bytes were written; in that case the last character is dropped.
                buffer.back() = 0;
                // The pointer holds until the next nsdatabase_getCreateViewSql on this thread,
                // which refills the same vector.
                r.s = buffer.data();
            },
            res::text, typeId::count, self, in(arg::text))
QV_OVERLOAD(nsdatabase_connect, "nsdatabase_connect",
            when(connectNow, is(test::object, typeId::t_p_hvn_client_nsdatabase), is(test::any)),
            when(connectNow, is(test::object, typeId::t_p_hvn_client_nsdatabase), is(test::any), is(test::isBool)))
QV_OVERLOAD(nsdatabase_disconnect, "nsdatabase_disconnect",
            when(disconnectNow, is(test::object, typeId::t_p_hvn_client_nsdatabase)),
            when(disconnectNow, is(test::object, typeId::t_p_hvn_client_nsdatabase), is(test::any)))
QV_FUNCTION(nsdatabase_disconnectForReconnectTest, "nsdatabase_disconnectForReconnectTest",
            [](const argValue* a, int, resultValue& r) { r.b = db(a[0]).disconnectForReconnectTest(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(nsdatabase_reconnect, "nsdatabase_reconnect",
            [](const argValue* a, int, resultValue& r) { r.b = db(a[0]).reconnect(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(nsdatabase_droptable, "nsdatabase_dropTable",
            [](const argValue* a, int, resultValue&) { db(a[0]).dropTable(text(a[1])); },
            res::null, typeId::count, self, in(arg::text))
QV_FUNCTION(nsdatabase_rename, "nsdatabase_rename",
            [](const argValue* a, int, resultValue&) { db(a[0]).rename(text(a[1]), text(a[2])); },
            res::null, typeId::count, self, in(arg::text), in(arg::text))
QV_FUNCTION(nsdatabase_swaptablename, "nsdatabase_swapTablename",
            [](const argValue* a, int, resultValue&) { db(a[0]).swapTablename(text(a[1]), text(a[2])); },
            res::null, typeId::count, self, in(arg::text), in(arg::text))
QV_FUNCTION(nsdatabase_begintrn, "nsdatabase_beginTrn",
            [](const argValue* a, int n, resultValue&) {
                // With the handle alone, n is 1 and the sum of the two constants is used. The
                // arginfo shows this default to PHP as the text 1700, so a change to the sum has
                // to be made there as well. The addition is done in int, hence the cast back to
                // short.
                db(a[0]).beginTrn(n > 1 ? static_cast<short>(a[1].i)
                                        : static_cast<short>(qorp::SINGLELOCK_NOGAP + qorp::NOWAIT_WRITE));
            },
            res::null, typeId::count, self, opt(arg::integer))
QV_FUNCTION(nsdatabase_endtrn, "nsdatabase_endTrn",
            [](const argValue* a, int, resultValue&) { db(a[0]).endTrn(); },
            res::null, typeId::count, self)
QV_FUNCTION(nsdatabase_aborttrn, "nsdatabase_abortTrn",
            [](const argValue* a, int, resultValue&) { db(a[0]).abortTrn(); },
            res::null, typeId::count, self)
QV_FUNCTION(nsdatabase_enabletrn, "nsdatabase_enableTrn",
            [](const argValue* a, int, resultValue& r) { r.i = db(a[0]).enableTrn(); },
            res::integer, typeId::count, self)
// The position record is the caller's in every case; only 4200 fills it.
QV_FUNCTION(nsdatabase_beginsnapshot, "nsdatabase_beginSnapshot",
            [](const argValue* a, int n, resultValue& r) {
                // With the handle alone the bias is CONSISTENT_READ, which the arginfo describes
                // as 4000. The value is narrowed to short first, so the comparison below sees the
                // same number that beginSnapshot gets.
                short bias = n > 1 ? static_cast<short>(a[1].i) : static_cast<short>(qorp::CONSISTENT_READ);
                // The record is created before the snapshot starts and is held by a unique_ptr, so
                // it is freed if beginSnapshot throws.
                std::unique_ptr<client::binlogPos> position(new client::binlogPos());
                // For any bias other than CONSISTENT_READ_WITH_BINLOG_POS the call gets a null
                // pointer, and the script receives the record just as its constructor left it. A
                // call without a bias takes this path.
                db(a[0]).beginSnapshot(bias, bias == qorp::CONSISTENT_READ_WITH_BINLOG_POS ? position.get() : nullptr);
                // Ownership moves to the result, matching res::owned. Using get() here would let
                // the unique_ptr delete the record on return and leave r.p dangling.
                r.p = position.release();
            },
            res::owned, typeId::t_p_hvn_client_binlogPos, self, opt(arg::integer))
QV_FUNCTION(nsdatabase_endsnapshot, "nsdatabase_endSnapshot",
            [](const argValue* a, int, resultValue&) { db(a[0]).endSnapshot(); },
            res::null, typeId::count, self)
QV_FUNCTION(nsdatabase_trxIsolationServer, "nsdatabase_trxIsolationServer",
            [](const argValue* a, int, resultValue& r) { r.i = db(a[0]).trxIsolationServer(); },
            res::integer, typeId::count, self)
QV_FUNCTION(nsdatabase_trxLockWaitTimeoutServer, "nsdatabase_trxLockWaitTimeoutServer",
            [](const argValue* a, int, resultValue& r) { r.i = db(a[0]).trxLockWaitTimeoutServer(); },
            res::integer, typeId::count, self)
QV_FUNCTION(nsdatabase_setexeccodepage, "nsdatabase_setExecCodePage",
            [](const argValue* a, int, resultValue&) { client::nsdatabase::setExecCodePage(static_cast<unsigned int>(a[0].i)); },
            res::null, typeId::count, in(arg::integer))
QV_FUNCTION(nsdatabase_execcodepage, "nsdatabase_execCodePage",
            [](const argValue*, int, resultValue& r) { r.u = client::nsdatabase::execCodePage(); },
            res::uint32, typeId::count)
QV_FUNCTION(nsdatabase_enableautoreconnect, "nsdatabase_enableAutoReconnect",
            [](const argValue*, int, resultValue& r) { r.b = g_enableAutoReconnect; },
            res::boolean, typeId::count)
QV_FUNCTION(nsdatabase_setenableautoreconnect, "nsdatabase_setEnableAutoReconnect",
            [](const argValue* a, int, resultValue&) { g_enableAutoReconnect = a[0].b; },
            res::null, typeId::count, in(arg::boolean))
QV_FUNCTION(nsdatabase_setchecktableptr, "nsdatabase_setCheckTablePtr",
            [](const argValue* a, int, resultValue&) { client::nsdatabase::setCheckTablePtr(a[0].b); },
            res::null, typeId::count, in(arg::boolean))
QV_FUNCTION(nsdatabase_trnsactionflushwaitstatus, "nsdatabase_trnsactionFlushWaitStatus",
            [](const argValue*, int, resultValue& r) { r.b = client::nsdatabase::trnsactionFlushWaitStatus(); },
            res::boolean, typeId::count)

QV_FUNCTION(new_binlogpos, "new_binlogPos",
            [](const argValue*, int, resultValue& r) { r.p = new client::binlogPos(); },
            res::owned, typeId::t_p_hvn_client_binlogPos)
QV_FUNCTION(binlogpos_pos_get, "binlogPos_pos_get",
            [](const argValue* a, int, resultValue& r) { r.u = pos(a[0]).pos; },
            res::uint64, typeId::count, in(arg::self, typeId::t_p_hvn_client_binlogPos))
QV_FUNCTION(binlogpos_type_get, "binlogPos_type_get",
            [](const argValue* a, int, resultValue& r) { r.i = pos(a[0]).type; },
            res::integer, typeId::count, in(arg::self, typeId::t_p_hvn_client_binlogPos))
// The file name field need not end in a zero byte.
QV_FUNCTION(binlogpos_filename_get, "binlogPos_filename_get",
            [](const argValue* a, int, resultValue& r) {
                // Copies the whole field by its fixed size. A string copy would run past the end
                // of a name that fills the field with no zero.
                std::memcpy(r.text, pos(a[0]).filename, client::BINLOGNAME_SIZE);
                // Needs r.text to hold at least BINLOGNAME_SIZE + 1 bytes. A shorter name already
                // ends at its own zero; this one counts when the field is full.
                r.text[client::BINLOGNAME_SIZE] = 0;
                // Points into the copy and not into the record, so later changes to the position
                // do not alter this text.
                r.s = r.text;
            },
            res::text, typeId::count, in(arg::self, typeId::t_p_hvn_client_binlogPos))
QV_FUNCTION(binlogpos_gtid_get, "binlogPos_gtid_get",
            [](const argValue* a, int, resultValue& r) { r.s = pos(a[0]).gtid; },
            res::text, typeId::count, in(arg::self, typeId::t_p_hvn_client_binlogPos))
QV_FUNCTION(binlogpos_gtid_set, "binlogPos_gtid_set",
            [](const argValue* a, int, resultValue&) { pos(a[0]).setGtid(a[1].s); },
            res::null, typeId::count, in(arg::self, typeId::t_p_hvn_client_binlogPos), in(arg::text))

QV_FUNCTION(canrecoverneterror, "canRecoverNetError",
            [](const argValue* a, int, resultValue& r) { r.b = qorp::canRecoverNetError(static_cast<short>(a[0].i)); },
            res::boolean, typeId::count, in(arg::integer))

#include "php/functions/nsdatabase_arginfo.h"

const zend_function_entry* const hvn::php::nsdatabaseFunctions = ext_functions;
