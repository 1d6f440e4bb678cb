// Database objects: making, settings, opening, creating, dropping and
// closing databases, server versions and statuses.
#include "php/functions/units.h"

#include "php/runtime/tableRegistry.h"

#include "db/protocol/qorp/btrVersion.h"
#include "db/protocol/qorp/client/database.h"
#include "db/protocol/qorp/client/table.h"
#include "db/protocol/qorp/qorpBase.h"
#include "rtl/mbstring.h"

#include <vector>

namespace {

namespace qorp = hvn::db::protocol::qorp;
namespace client = hvn::db::protocol::qorp::client;
using namespace hvn::php;

// Unchecked cast to the database behind an argument. It depends on the calling row declaring
// argument 0 as self with the database type id.
client::database& db(const argValue& v)
{
    return *static_cast<client::database*>(v.p);
}

// First argument of the rows that work on a database. setCompatibleMode and compatibleMode leave
// it out, since they call static functions.
constexpr rowArg self = in(arg::self, typeId::t_p_hvn_client_database);
// Overload test for the same type. Matching happens on this test before a row is run, so the
// overload tables need it in addition to self.
constexpr variantTest isDatabase = is(test::object, typeId::t_p_hvn_client_database);
// Used both as the length of the SQL buffer and as the capacity told to the client, so the two
// cannot drift apart.
constexpr unsigned int createSqlSize = 65000;

const row createRow = fn(
    "database_create",
    [](const argValue* a, int n, resultValue&) {
        // A NULL URI is passed on as an empty string. n includes the database itself, so n > 2
        // means that a schema type was given; without one TYPE_SCHEMA_ZDF is used.
        db(a[0]).create(a[1].s ? a[1].s : "", n > 2 ? static_cast<short>(a[2].i) : static_cast<short>(client::TYPE_SCHEMA_ZDF));
    },
    res::null, typeId::count, self, in(arg::text), opt(arg::integer));
// The test of n comes first, so a[1] is not read when the flag was omitted, and an omitted flag
// counts as false.
const row closeRow = fn(
    "database_close", [](const argValue* a, int n, resultValue&) { db(a[0]).close(n > 1 && a[1].b); },
    res::null, typeId::count, self, opt(arg::boolean));
const row continuousRow = fn(
    "database_continuous",
    [](const argValue* a, int n, resultValue& r) {
        // The operation defaults to QV_BACKUP_START and the list option to false. A given
        // operation is narrowed to a char.
        r.i = db(a[0]).continuous(n > 1 ? static_cast<char>(a[1].i) : static_cast<char>(qorp::QV_BACKUP_START), n > 2 && a[2].b);
    },
    res::integer, typeId::count, self, opt(arg::integer), opt(arg::boolean));
const row existsRow = fn(
    "database_existsTableFile",
    [](const argValue* a, int n, resultValue& r) {
        // The table number keeps its low 16 bits. An omitted owner name goes on as nullptr, not as
        // an empty string.
        r.b = db(a[0]).existsTableFile(static_cast<short>(a[1].i), n > 2 ? a[2].s : nullptr);
    },
    res::boolean, typeId::count, self, in(arg::integer), opt(arg::text));
const row createTableFromSql = fn(
    "database_createTable", [](const argValue* a, int, resultValue& r) { r.b = db(a[0]).createTable(a[1].s); },
    res::boolean, typeId::count, self, in(arg::text), opt(arg::text));
const row createTableByNumber = fn(
    "database_createTable",
    [](const argValue* a, int n, resultValue& r) {
        // The cast to short selects the overload that takes a table number, where
        // createTableFromSql passes text. Only 16 bits survive: 70000 would mean table 4464.
        r.b = db(a[0]).createTable(static_cast<short>(a[1].i), n > 2 ? a[2].s : nullptr);
    },
    res::boolean, typeId::count, self, in(arg::integer), opt(arg::text));

// The table's number (a PHP integer, low 16 bits) or its name (any other
// value as text); no name at all is refused.  The table goes into the
// registry that its resource ends through.
template <class Key>
void openTable(const argValue* a, int n, resultValue& r, Key key)
{
    // The type of key decides which client overload runs: a short opens by number, a text pointer
    // by name. Omitted arguments become normal mode, autoCreate true, and nullptr for owner name
    // and URI.
    r.p = db(a[0]).openTable(key, n > 2 ? static_cast<short>(a[2].i) : static_cast<short>(qorp::QV_OPEN_NORMAL),
                             n > 3 ? a[3].b : true, n > 4 ? a[4].s : nullptr, n > 5 ? a[5].s : nullptr);
    // A failed open leaves r.p null, and then there is nothing to register.
    if (r.p)
        registerTablePtr(r.p);
}
// Narrowing the number here, before the template is instantiated, is what makes Key a short. Both
// open rows return the table as owned, so its resource ends it.
const row openTableByNumber = fn(
    "database_openTable",
    [](const argValue* a, int n, resultValue& r) { openTable(a, n, r, static_cast<short>(a[1].i)); },
    res::owned, typeId::t_p_hvn_client_table, self, in(arg::integer), opt(arg::integer), opt(arg::boolean),
    opt(arg::text), opt(arg::text));
const row openTableByName = fn(
    "database_openTable",
    [](const argValue* a, int n, resultValue& r) { openTable(a, n, r, a[1].s); },
    res::owned, typeId::t_p_hvn_client_table, self, in(arg::text), opt(arg::integer), opt(arg::boolean),
    opt(arg::text), opt(arg::text));

}  // namespace

// Every text converted afterwards is taken as UTF-8.
QV_FUNCTION(new_database, "new_database",
            [](const argValue*, int, resultValue& r) {
                // This is a static call, so the setting is not tied to the object created on the
                // next line. It is made again for each new database.
                client::nsdatabase::setExecCodePage(hvn::rtl::CP_UTF8_QV);
                // The object comes from the class's own create function, not from new, and passes
                // to the script as an owned resource.
                r.p = client::database::create();
            },
            res::owned, typeId::t_p_hvn_client_database)
QV_FUNCTION(database_rootdir, "database_rootDir",
            [](const argValue* a, int, resultValue& r) { r.s = db(a[0]).rootDir(); },
            res::text, typeId::count, self)
QV_FUNCTION(database_setrootdir, "database_setRootDir",
            [](const argValue* a, int, resultValue&) { db(a[0]).setRootDir(a[1].s); },
            res::null, typeId::count, self, in(arg::text))
QV_FUNCTION(database_tablereadonly, "database_tableReadOnly",
            [](const argValue* a, int, resultValue& r) { r.b = db(a[0]).tableReadOnly(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(database_settablereadonly, "database_setTableReadOnly",
            [](const argValue* a, int, resultValue&) { db(a[0]).setTableReadOnly(a[1].b); },
            res::null, typeId::count, self, in(arg::boolean))
QV_FUNCTION(database_autoschemausenullkey, "database_autoSchemaUseNullkey",
            [](const argValue* a, int, resultValue& r) { r.b = db(a[0]).autoSchemaUseNullkey(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(database_setautoschemausenullkey, "database_setAutoSchemaUseNullkey",
            [](const argValue* a, int, resultValue&) { db(a[0]).setAutoSchemaUseNullkey(a[1].b); },
            res::null, typeId::count, self, in(arg::boolean))
QV_FUNCTION(database_isopened, "database_isOpened",
            [](const argValue* a, int, resultValue& r) { r.b = db(a[0]).isOpened(); },
            res::boolean, typeId::count, self)
QV_FUNCTION(database_mode, "database_mode",
            [](const argValue* a, int, resultValue& r) { r.i = static_cast<signed char>(db(a[0]).mode()); },
            res::integer, typeId::count, self)
QV_FUNCTION(database_getbtrversion, "database_getBtrVersion",
            [](const argValue* a, int, resultValue&) { db(a[0]).getBtrVersion(static_cast<qorp::btrVersions*>(a[1].p)); },
            res::null, typeId::count, self, in(arg::objectRef, typeId::t_p_hvn_btrVersions))
QV_FUNCTION(database_aclReload, "database_aclReload",
            [](const argValue* a, int, resultValue& r) { r.i = db(a[0]).aclReload(); },
            res::integer, typeId::count, self)
QV_FUNCTION(database_setcompatiblemode, "database_setCompatibleMode",
            [](const argValue* a, int, resultValue&) { client::database::setCompatibleMode(static_cast<int>(a[0].i)); },
            res::null, typeId::count, in(arg::integer))
QV_FUNCTION(database_compatiblemode, "database_compatibleMode",
            [](const argValue*, int, resultValue& r) { r.i = client::database::compatibleMode(); },
            res::integer, typeId::count)
QV_FUNCTION(database_open, "database_open",
            [](const argValue* a, int n, resultValue& r) {
                // A NULL URI becomes an empty string. The default mode here is QV_OPEN_READONLY,
                // unlike opening a table, which defaults to QV_OPEN_NORMAL. open($db, $uri) gives
                // n = 2, so all four defaults apply.
                r.b = db(a[0]).open(a[1].s ? a[1].s : "",
                                    n > 2 ? static_cast<short>(a[2].i) : static_cast<short>(client::TYPE_SCHEMA_ZDF),
                                    n > 3 ? static_cast<short>(a[3].i) : static_cast<short>(qorp::QV_OPEN_READONLY),
                                    n > 4 ? a[4].s : nullptr, n > 5 ? a[5].s : nullptr);
            },
            res::boolean, typeId::count, self, in(arg::text), opt(arg::integer), opt(arg::integer),
            opt(arg::text), opt(arg::text))
QV_OVERLOAD(database_create, "database_create",
            when(createRow, isDatabase, is(test::any)),
            when(createRow, isDatabase, is(test::any), is(test::isLong)))
QV_FUNCTION(database_drop, "database_drop",
            [](const argValue* a, int n, resultValue&) { db(a[0]).drop(n > 1 ? a[1].s : nullptr); },
            res::null, typeId::count, self, opt(arg::text))
QV_FUNCTION(database_droptable, "database_dropTable",
            [](const argValue* a, int, resultValue&) { db(a[0]).dropTable(a[1].s ? a[1].s : ""); },
            res::null, typeId::count, self, in(arg::text))
QV_OVERLOAD(database_close, "database_close",
            when(closeRow, isDatabase), when(closeRow, isDatabase, is(test::isBool)))
QV_OVERLOAD(database_continuous, "database_continuous",
            when(continuousRow, isDatabase), when(continuousRow, isDatabase, is(test::isLong)),
            when(continuousRow, isDatabase, is(test::isLong), is(test::isBool)))
// A number selects a definition of the schema; any other value but NULL is
// SQL text (NULL is no text at all).
ZEND_FUNCTION(database_createtable)
{
    // SQL text is the starting choice. A call with fewer than two arguments keeps it and goes
    // straight to invoke.
    const row* chosen = &createTableFromSql;
    if (ZEND_NUM_ARGS() >= 2)
    {
        // ZEND_CALL_ARG counts from 1, so 2 is the argument after the database.
        zval* v = ZEND_CALL_ARG(execute_data, 2);
        // A variable passed by reference has the type IS_REFERENCE. Without this step an integer
        // or NULL inside one would be missed and treated as SQL text.
        ZVAL_DEREF(v);
        if (Z_TYPE_P(v) == IS_LONG)
            chosen = &createTableByNumber;
        else if (Z_TYPE_P(v) == IS_NULL)
        {
            // This path never reaches invoke, so it resets the globals and reports the error
            // through finish itself before returning.
            resetGlobals();
            finish(setFatal("input pointer is NULL"));
            return;
        }
    }
    invoke(*chosen, execute_data, return_value);
}
QV_FUNCTION(database_getsqlstringforcreatetable, "database_getSqlStringForCreateTable",
            [](const argValue* a, int, resultValue& r) {
                // r.s points into this buffer after the lambda has returned, so it cannot be an
                // ordinary local. The next call on the same thread overwrites it, so the text must
                // be taken before then.
                thread_local std::vector<char> buffer;
                // Refilling with zeros clears the text of an earlier call. If the client writes
                // nothing, the result is an empty string.
                buffer.assign(createSqlSize, 0);
                // The size is passed by address, so it is set anew on each call and a value
                // changed by the client does not carry over.
                unsigned int size = createSqlSize;
                db(a[0]).getSqlStringForCreateTable(a[1].s ? a[1].s : "", buffer.data(), &size);
                // Forces a terminator into the last byte, so even a completely filled buffer ends
                // as a string of at most 64999 characters.
                buffer.back() = 0;
                r.s = buffer.data();
            },
            res::text, typeId::count, self, in(arg::text))
QV_OVERLOAD(database_existstablefile, "database_existsTableFile",
            when(existsRow, isDatabase, is(test::isLong)), when(existsRow, isDatabase, is(test::isLong), is(test::any)))

ZEND_FUNCTION(database_opentable)
{
    // Opening by name is the fallback: the string "3" is a table name, and only a real PHP integer
    // selects by number.
    const row* chosen = &openTableByName;
    if (ZEND_NUM_ARGS() >= 2)
    {
        zval* v = ZEND_CALL_ARG(execute_data, 2);
        ZVAL_DEREF(v);
        // The comparison is made after narrowing to 16 bits, so 65535 is refused just like -1.
        bool noName = Z_TYPE_P(v) == IS_NULL || (Z_TYPE_P(v) == IS_LONG && static_cast<short>(Z_LVAL_P(v)) == -1);
        // Six is the full argument list: database, table, mode, autoCreate, owner name and URI. A
        // longer call skips this refusal and is left to invoke.
        if (noName && ZEND_NUM_ARGS() <= 6)
        {
            resetGlobals();
            finish(setFatal("input pointer is NULL"));
            return;
        }
        if (Z_TYPE_P(v) == IS_LONG)
            chosen = &openTableByNumber;
    }
    // Both accepted forms meet here, so argument conversion and the return value are handled by
    // one path whichever row was chosen.
    invoke(*chosen, execute_data, return_value);
}

#include "php/functions/database_arginfo.h"

// ext_functions has internal linkage, so other source files reach the table through this pointer.
// The qualified name requires that hvn::php already declares it.
const zend_function_entry* const hvn::php::databaseFunctions = ext_functions;
