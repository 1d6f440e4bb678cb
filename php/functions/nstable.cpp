// Table handles: state, changes, indexes, counts, bulk inserts, owner
// names, locks, navigation, bookmarks, positions, status texts and paths.
#include "php/functions/units.h"

#include "php/runtime/secretText.h"

#include "db/protocol/qorp/bookmark.h"
#include "db/protocol/qorp/client/nsdatabase.h"
#include "db/protocol/qorp/client/nstable.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

namespace client = hvn::db::protocol::qorp::client;
using namespace hvn::php;

// The cast is unchecked, so the argument must come from a slot declared with
// typeId::t_p_hvn_client_nstable, which is what self does for a[0].
client::nstable& tb(const argValue& v)
{
    return *static_cast<client::nstable*>(v.p);
}

::BOOKMARK& bm(const argValue& v)
{
    // Yields a reference, so the argument must hold a real BOOKMARK. The rows that use it declare
    // the slot as arg::objectRef with the matching type id.
    return *static_cast<::BOOKMARK*>(v.p);
}

// Reads an optional lock bias from slot at, which differs between calls: 1 when it follows the
// handle directly, 2 when another argument stands between them.
unsigned short bias(const argValue* a, int n, int at)
{
    // With at = 2, a call of two arguments gives 0 and a call of three gives a[2]. The cast keeps
    // the low 16 bits, so 65536 would become 0 and -1 would become 65535.
    return n > at ? static_cast<unsigned short>(a[at].i) : 0;
}

// Describes a[0] to the rows, while isTable below tests the same position when an overload is
// chosen. Both name the same type id and have to be changed together.
constexpr rowArg self = in(arg::self, typeId::t_p_hvn_client_nstable);
constexpr variantTest isTable = is(test::object, typeId::t_p_hvn_client_nstable);
// Separates the overloads that take a bookmark object from those that take the handle alone.
constexpr variantTest isBookmark = is(test::object, typeId::t_p_BOOKMARK);
// Size of the three text buffers below, and at the same time the limit on the input of
// nstable_getFileName: 1023 characters and a closing zero.
constexpr std::size_t textSize = 1024;
// Used for the buffer of nstable_getCreateSql and for the size reported to it, so the two agree.
constexpr unsigned int createSqlSize = 65000;

/// The one- and two-argument rows of a read with an optional lock bias.
#define QV_BIASED_READ(rowName, message, method)                                              \
    const row rowName = fn(                                                                   \
        message, [](const argValue* a, int n, resultValue&) { tb(a[0]).method(bias(a, n, 1)); }, \
        res::null, typeId::count, self, opt(arg::integer));

// Each use of the macro makes one row that serves two overloads. For this one, nstable_seekFirst
// with only the table calls seekFirst(0), and with 100 as second argument it calls seekFirst(100).
// The first macro argument must match the row name in the QV_OVERLOAD further down.
QV_BIASED_READ(seekFirstRow, "nstable_seekFirst", seekFirst)
QV_BIASED_READ(seekLastRow, "nstable_seekLast", seekLast)
QV_BIASED_READ(seekPrevRow, "nstable_seekPrev", seekPrev)
QV_BIASED_READ(seekNextRow, "nstable_seekNext", seekNext)
QV_BIASED_READ(seekRow, "nstable_seek", seek)
QV_BIASED_READ(stepFirstRow, "nstable_stepFirst", stepFirst)
QV_BIASED_READ(stepLastRow, "nstable_stepLast", stepLast)
QV_BIASED_READ(stepPrevRow, "nstable_stepPrev", stepPrev)
QV_BIASED_READ(stepNextRow, "nstable_stepNext", stepNext)

const row createIndexRow = fn(
    "nstable_createIndex", [](const argValue* a, int n, resultValue&) { tb(a[0]).createIndex(n > 1 && a[1].b); },
    res::null, typeId::count, self, opt(arg::boolean));
// A missing flag counts as false; the test on n comes first so that a[1] is not read when it was
// not passed.
const row dropIndexRow = fn(
    "nstable_dropIndex", [](const argValue* a, int n, resultValue&) { tb(a[0]).dropIndex(n > 1 && a[1].b); },
    res::null, typeId::count, self, opt(arg::boolean));
const row recordCountRow = fn(
    "nstable_recordCount",
    [](const argValue* a, int n, resultValue& r) { r.u = tb(a[0]).recordCount(n > 1 ? a[1].b : true, n > 2 && a[2].b); },
    res::uint32, typeId::count, self, opt(arg::boolean), opt(arg::boolean));
// One row for both overloads; without the flag the commit is called with false.
const row commitBulkRow = fn(
    "nstable_commitBulkInsert", [](const argValue* a, int n, resultValue& r) { r.u = tb(a[0]).commitBulkInsert(n > 1 && a[1].b); },
    res::integer, typeId::count, self, opt(arg::boolean));
// The second argument is tested with test::any, so NULL also selects this row and is dealt with
// inside it.
const row ownerNameRow = fn(
    "nstable_setOwnerName",
    [](const argValue* a, int n, resultValue&) {
        // A NULL name becomes the empty text. The optional number is reduced to a single char, and
        // 0 is passed when it is missing.
        tb(a[0]).setOwnerName(a[1].s ? a[1].s : "", n > 2 ? static_cast<char>(a[2].i) : 0);
    },
    res::null, typeId::count, self, in(arg::text), opt(arg::integer));
// The two forms of unlock are different C++ overloads, so each has a row of its own rather than a
// default value.
const row unlockRow = fn(
    "nstable_unlock", [](const argValue* a, int, resultValue&) { tb(a[0]).unlock(); },
    res::null, typeId::count, self);
// Chosen only when the second argument is a bookmark object; bm() then turns it into the reference
// that the method takes.
const row unlockBookmarkRow = fn(
    "nstable_unlock", [](const argValue* a, int, resultValue&) { tb(a[0]).unlock(bm(a[1])); },
    res::null, typeId::count, self, in(arg::objectRef, typeId::t_p_BOOKMARK));
// The form without a bookmark takes no bias either: the overloads accept a bias only after a
// bookmark.
const row seekKeptBookmarkRow = fn(
    "nstable_seekByBookmark", [](const argValue* a, int, resultValue&) { tb(a[0]).seekByBookmark(); },
    res::null, typeId::count, self);
// The bookmark fills slot 1, so the bias is looked for in slot 2. With a table and a bookmark
// alone the bias is 0.
const row seekBookmarkRow = fn(
    "nstable_seekByBookmark", [](const argValue* a, int n, resultValue&) { tb(a[0]).seekByBookmark(bm(a[1]), bias(a, n, 2)); },
    res::null, typeId::count, self, in(arg::objectRef, typeId::t_p_BOOKMARK), opt(arg::integer));
const row percentageRow = fn(
    "nstable_getPercentage", [](const argValue* a, int, resultValue& r) { r.i = tb(a[0]).getPercentage(); },
    res::integer, typeId::count, self);
// Shares its PHP name with the row above; the presence of a bookmark object as second argument
// decides between them.
const row bookmarkPercentageRow = fn(
    "nstable_getPercentage", [](const argValue* a, int, resultValue& r) { r.i = tb(a[0]).getPercentage(bm(a[1])); },
    res::integer, typeId::count, self, in(arg::objectRef, typeId::t_p_BOOKMARK));
// Calls the overload without a number. It is not the same as passing 0, which would select the row
// below.
const row seekKeptPercentageRow = fn(
    "nstable_seekByPercentage", [](const argValue* a, int, resultValue&) { tb(a[0]).seekByPercentage(); },
    res::null, typeId::count, self);
// An integer as second argument selects this row; it is narrowed to int, and its range is not
// checked here.
const row seekPercentageRow = fn(
    "nstable_seekByPercentage", [](const argValue* a, int, resultValue&) { tb(a[0]).seekByPercentage(static_cast<int>(a[1].i)); },
    res::null, typeId::count, self, in(arg::integer));

// The file-name part is written without a bound: longer texts are refused.
const row fileNameRow = fn(
    "nstable_getFileName",
    [](const argValue* a, int, resultValue& r) {
        // Has to outlive the lambda, because the result only points to it. The buffer belongs to
        // this lambda alone, so a later nstable_getDirURI does not disturb a file name returned
        // before.
        thread_local char buffer[textSize];
        // The part written is taken to be no longer than the input, so checking the input bounds
        // the output: 1023 characters and the zero fill the 1024 bytes, and 1024 characters are
        // refused. strlen needs a real pointer, which withText() ensures by stopping NULL earlier.
        if (std::strlen(a[0].s) >= textSize)
            throw std::length_error("nstable_getFileName: the text is too long");
        // Clears the previous answer, so that an input with nothing to extract gives an empty
        // text.
        std::memset(buffer, 0, sizeof buffer);
        // A static member: the function works on the text alone and needs no open table.
        client::nstable::getFileName(a[0].s, buffer);
        r.s = buffer;
    },
    res::text, typeId::count, in(arg::text));
const row dirUriRow = fn(
    "nstable_getDirURI",
    [](const argValue* a, int, resultValue& r) {
        // A second thread_local buffer, separate from that of fileNameRow; it is overwritten by
        // the next nstable_getDirURI on the same thread.
        thread_local char buffer[textSize];
        // Removes the text of the last call before the directory part is written.
        std::memset(buffer, 0, sizeof buffer);
        client::nstable::getDirURI(a[0].s, buffer);
        r.s = buffer;
    },
    res::text, typeId::count, in(arg::text));

// PHP NULL as the text is refused before the row runs.
void withText(const row& r, zend_execute_data* execute_data, zval* return_value)
{
    // Argument 1 may be looked at only if it was passed. Any other count skips the test and goes
    // to invoke() unchanged.
    if (ZEND_NUM_ARGS() == 1)
    {
        // ZEND_CALL_ARG counts from 1, unlike the argument array a of the rows, which starts at 0.
        zval* v = ZEND_CALL_ARG(execute_data, 1);
        // A variable passed by reference arrives as a wrapper whose type is IS_REFERENCE. Without
        // this step a reference holding NULL would slip past the test below.
        ZVAL_DEREF(v);
        if (Z_TYPE_P(v) == IS_NULL)
        {
            // This path never reaches invoke(), so it does its own reset and then reports the
            // error through finish().
            resetGlobals();
            finish(setFatal("input pointer is NULL"));
            // Leaving here is what keeps the NULL from the rows; going on would hand a null
            // pointer to strlen in fileNameRow.
            return;
        }
    }
    // A text, or an argument that is not NULL, takes the ordinary way through the row, as does a
    // wrong number of arguments.
    invoke(r, execute_data, return_value);
}

}  // namespace

// The database object is only lent: res::borrowed leaves its lifetime to whoever owns it. Compare
// nstable_bookmark, which makes a new copy and returns it as owned.
QV_FUNCTION(nstable_nsdb, "nstable_nsdb",
            [](const argValue* a, int, resultValue& r) { r.p = tb(a[0]).nsdb(); },
            res::borrowed, typeId::t_p_hvn_client_nsdatabase, self)
QV_FUNCTION(nstable_tableid, "nstable_tableid",
            [](const argValue* a, int, resultValue& r) { r.i = tb(a[0]).tableid(); },
            res::integer, typeId::count, self)
QV_FUNCTION(nstable_settableid, "nstable_setTableid",
            [](const argValue* a, int, resultValue&) { tb(a[0]).setTableid(static_cast<short>(a[1].i)); },
            res::null, typeId::count, self, in(arg::integer))
QV_FUNCTION(nstable_isopen, "nstable_isOpen",
            [](const argValue* a, int, resultValue& r) { r.b = tb(a[0]).isOpen(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(nstable_isusequorvella, "nstable_isUseQuorvella",
            [](const argValue* a, int, resultValue& r) { r.b = tb(a[0]).isUseQuorvella(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(nstable_stat, "nstable_stat",
            [](const argValue* a, int, resultValue& r) { r.i = tb(a[0]).stat(); },
            res::integer, typeId::count, self)
QV_FUNCTION(nstable_datalen, "nstable_datalen",
            [](const argValue* a, int, resultValue& r) { r.u = tb(a[0]).datalen(); },
            res::uint32, typeId::count, self)
QV_FUNCTION(nstable_keynum, "nstable_keyNum",
            [](const argValue* a, int, resultValue& r) { r.i = static_cast<signed char>(tb(a[0]).keyNum()); },
            res::integer, typeId::count, self)
QV_FUNCTION(nstable_setkeynum, "nstable_setKeyNum",
            [](const argValue* a, int, resultValue&) { tb(a[0]).setKeyNum(static_cast<char>(a[1].i)); },
            res::null, typeId::count, self, in(arg::integer))
QV_FUNCTION(nstable_setaccessrights, "nstable_setAccessRights",
            [](const argValue* a, int, resultValue&) { tb(a[0]).setAccessRights(static_cast<unsigned char>(a[1].i)); },
            res::null, typeId::count, self, in(arg::integer))
QV_FUNCTION(nstable_canread, "nstable_canRead",
            [](const argValue* a, int, resultValue& r) { r.b = tb(a[0]).canRead(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(nstable_canwrite, "nstable_canWrite",
            [](const argValue* a, int, resultValue& r) { r.b = tb(a[0]).canWrite(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(nstable_caninsert, "nstable_canInsert",
            [](const argValue* a, int, resultValue& r) { r.b = tb(a[0]).canInsert(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(nstable_candelete, "nstable_canDelete",
            [](const argValue* a, int, resultValue& r) { r.b = tb(a[0]).canDelete(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(nstable_mode, "nstable_mode",
            [](const argValue* a, int, resultValue& r) { r.i = static_cast<signed char>(tb(a[0]).mode()); },
            res::integer, typeId::count, self)
QV_FUNCTION(nstable_getwriteimagelen, "nstable_getWriteImageLen",
            [](const argValue* a, int, resultValue& r) { r.u = tb(a[0]).getWriteImageLen(); },
            res::uint32, typeId::count, self)
QV_FUNCTION(nstable_recordlength, "nstable_recordLength",
            [](const argValue* a, int, resultValue& r) { r.i = tb(a[0]).recordLength(); },
            res::integer, typeId::count, self)
QV_FUNCTION(nstable_updateConflictCheck, "nstable_updateConflictCheck",
            [](const argValue* a, int, resultValue& r) { r.b = tb(a[0]).updateConflictCheck(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(nstable_setUpdateConflictCheck, "nstable_setUpdateConflictCheck",
            [](const argValue* a, int, resultValue& r) { r.b = tb(a[0]).setUpdateConflictCheck(a[1].b); },
            res::boolean, typeId::count, self, in(arg::boolean))
QV_FUNCTION(nstable_settimestampmode, "nstable_setTimestampMode",
            [](const argValue* a, int, resultValue&) { tb(a[0]).setTimestampMode(static_cast<int>(a[1].i)); },
            res::null, typeId::count, self, in(arg::integer))

QV_FUNCTION(nstable_close, "nstable_close",
            [](const argValue* a, int, resultValue&) { tb(a[0]).close(); },
            res::null, typeId::count, self)
QV_FUNCTION(nstable_update, "nstable_update",
            [](const argValue* a, int n, resultValue&) {
                // Without the second argument the update type is the enumerator with value 0. The
                // number is cast to the enum without a range check, so scripts have to pass one of
                // its values.
                tb(a[0]).update(static_cast<client::nstable::eUpdateType>(n > 1 ? static_cast<int>(a[1].i) : 0));
            },
            res::null, typeId::count, self, opt(arg::integer))
QV_FUNCTION(nstable_del, "nstable_del",
            [](const argValue* a, int n, resultValue&) { tb(a[0]).del(n > 1 && a[1].b); },
            res::null, typeId::count, self, opt(arg::boolean))
QV_FUNCTION(nstable_insert, "nstable_insert",
            [](const argValue* a, int n, resultValue& r) { r.i = tb(a[0]).insert(n > 1 && a[1].b); },
            res::integer, typeId::count, self, opt(arg::boolean))
QV_OVERLOAD(nstable_createindex, "nstable_createIndex",
            when(createIndexRow, isTable), when(createIndexRow, isTable, is(test::isBool)))
QV_OVERLOAD(nstable_dropindex, "nstable_dropIndex",
            when(dropIndexRow, isTable), when(dropIndexRow, isTable, is(test::isBool)))
QV_OVERLOAD(nstable_recordcount, "nstable_recordCount",
            when(recordCountRow, isTable), when(recordCountRow, isTable, is(test::isBool)),
            when(recordCountRow, isTable, is(test::isBool), is(test::isBool)))
QV_FUNCTION(nstable_beginbulkinsert, "nstable_beginBulkInsert",
            [](const argValue* a, int, resultValue&) { tb(a[0]).beginBulkInsert(static_cast<int>(a[1].i)); },
            res::null, typeId::count, self, in(arg::integer))
QV_FUNCTION(nstable_abortbulkinsert, "nstable_abortBulkInsert",
            [](const argValue* a, int, resultValue&) { tb(a[0]).abortBulkInsert(); },
            res::null, typeId::count, self)
QV_OVERLOAD(nstable_commitbulkinsert, "nstable_commitBulkInsert",
            when(commitBulkRow, isTable), when(commitBulkRow, isTable, is(test::isBool)))
QV_OVERLOAD(nstable_setownername, "nstable_setOwnerName",
            when(ownerNameRow, isTable, is(test::any)), when(ownerNameRow, isTable, is(test::any), is(test::isLong)))
QV_FUNCTION(nstable_clearownername, "nstable_clearOwnerName",
            [](const argValue* a, int, resultValue&) { tb(a[0]).clearOwnerName(); },
            res::null, typeId::count, self)
QV_OVERLOAD(nstable_unlock, "nstable_unlock",
            when(unlockRow, isTable), when(unlockBookmarkRow, isTable, isBookmark))
QV_FUNCTION(nstable_getcreatesql, "nstable_getCreateSql",
            [](const argValue* a, int, resultValue& r) {
                // Kept per thread and on the heap, so that 65000 bytes are neither placed on the
                // stack nor lost when the lambda returns.
                thread_local std::vector<char> buffer;
                // Brings the vector to full length and wipes the statement left by the previous
                // call.
                buffer.assign(createSqlSize, 0);
                // Passed by address and set anew each time, since the callee may change it.
                unsigned int size = createSqlSize;
                tb(a[0]).getCreateSql(buffer.data(), &size);
                // Puts a zero at index 64999, so the text ends within the buffer even when the
                // whole of it was used.
                buffer.back() = 0;
                // Valid until the next nstable_getCreateSql on this thread, so the text must be
                // taken over before then.
                r.s = buffer.data();
            },
            res::text, typeId::count, self)

QV_OVERLOAD(nstable_seekfirst, "nstable_seekFirst", when(seekFirstRow, isTable), when(seekFirstRow, isTable, is(test::isLong)))
QV_OVERLOAD(nstable_seeklast, "nstable_seekLast", when(seekLastRow, isTable), when(seekLastRow, isTable, is(test::isLong)))
QV_OVERLOAD(nstable_seekprev, "nstable_seekPrev", when(seekPrevRow, isTable), when(seekPrevRow, isTable, is(test::isLong)))
QV_OVERLOAD(nstable_seeknext, "nstable_seekNext", when(seekNextRow, isTable), when(seekNextRow, isTable, is(test::isLong)))
QV_OVERLOAD(nstable_seek, "nstable_seek", when(seekRow, isTable), when(seekRow, isTable, is(test::isLong)))
QV_FUNCTION(nstable_seekgreater, "nstable_seekGreater",
            [](const argValue* a, int n, resultValue&) { tb(a[0]).seekGreater(a[1].b, bias(a, n, 2)); },
            res::null, typeId::count, self, in(arg::boolean), opt(arg::integer))
QV_FUNCTION(nstable_seeklessthan, "nstable_seekLessThan",
            [](const argValue* a, int n, resultValue&) { tb(a[0]).seekLessThan(a[1].b, bias(a, n, 2)); },
            res::null, typeId::count, self, in(arg::boolean), opt(arg::integer))
QV_OVERLOAD(nstable_stepfirst, "nstable_stepFirst", when(stepFirstRow, isTable), when(stepFirstRow, isTable, is(test::isLong)))
QV_OVERLOAD(nstable_steplast, "nstable_stepLast", when(stepLastRow, isTable), when(stepLastRow, isTable, is(test::isLong)))
QV_OVERLOAD(nstable_stepprev, "nstable_stepPrev", when(stepPrevRow, isTable), when(stepPrevRow, isTable, is(test::isLong)))
QV_OVERLOAD(nstable_stepnext, "nstable_stepNext", when(stepNextRow, isTable), when(stepNextRow, isTable, is(test::isLong)))
QV_FUNCTION(nstable_bookmarklen, "nstable_bookmarkLen",
            [](const argValue* a, int, resultValue& r) { r.i = tb(a[0]).bookmarkLen(); },
            res::integer, typeId::count, self)
QV_FUNCTION(nstable_bookmark, "nstable_bookmark",
            [](const argValue* a, int, resultValue& r) { r.p = new ::BOOKMARK(tb(a[0]).bookmark()); },
            res::owned, typeId::t_p_BOOKMARK, self)
QV_OVERLOAD(nstable_seekbybookmark, "nstable_seekByBookmark",
            when(seekKeptBookmarkRow, isTable), when(seekBookmarkRow, isTable, isBookmark),
            when(seekBookmarkRow, isTable, isBookmark, is(test::isLong)))
QV_OVERLOAD(nstable_getpercentage, "nstable_getPercentage",
            when(percentageRow, isTable), when(bookmarkPercentageRow, isTable, isBookmark))
QV_OVERLOAD(nstable_seekbypercentage, "nstable_seekByPercentage",
            when(seekKeptPercentageRow, isTable), when(seekPercentageRow, isTable, is(test::isLong)))

// The handle's name is its URI: the text keeps no password of it.
QV_FUNCTION(nstable_statmsg, "nstable_statMsg",
            [](const argValue* a, int, resultValue& r) {
                // Like the other text buffers it survives the return, and it is shared by all
                // tables used on this thread: a message for one table replaces that of another.
                thread_local char buffer[textSize];
                // An untouched buffer then reads as an empty text and not as the message of an
                // earlier call.
                std::memset(buffer, 0, sizeof buffer);
                tb(a[0]).statMsg(buffer);
                // Works in place on the finished text, so it has to come after statMsg() and
                // before the pointer is handed to the result. Moving it earlier would leave it
                // nothing but zeros to work on.
                hidePasswordsIn(buffer);
                r.s = buffer;
            },
            res::text, typeId::count, self)
ZEND_FUNCTION(nstable_getfilename)
{
    // Written out by hand instead of through QV_FUNCTION, because the test for NULL has to run
    // before the row does.
    withText(fileNameRow, execute_data, return_value);
}
// Goes through withText() for the same reason: dirUriRow passes a[0].s on without a test of its
// own.
ZEND_FUNCTION(nstable_getdiruri)
{
    withText(dirUriRow, execute_data, return_value);
}
// Here NULL is an ordinary input: the && stops before existsFile() is called and the answer is
// false, where the two functions above raise a fatal error.
QV_FUNCTION(nstable_existsfile, "nstable_existsFile",
            [](const argValue* a, int, resultValue& r) { r.b = a[0].s && client::nstable::existsFile(a[0].s); },
            res::boolean, typeId::count, in(arg::text))

#include "php/functions/nstable_arginfo.h"

const zend_function_entry* const hvn::php::nstableFunctions = ext_functions;
