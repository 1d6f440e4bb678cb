#pragma once
// The vocabulary of every call of the bound entry: the scalar protocol types,
// the operation codes and the biases added to them, open modes, transaction
// and snapshot kinds and the small enumerations the server reports.
// Statuses are in statusCodes.h.  Constants only; no state.

#include <cstdint>

namespace hvn {
namespace db {
namespace protocol {
namespace qorp {

typedef char char_qv;
typedef unsigned char uchar_qv;
typedef short short_qv;
typedef unsigned short ushort_qv;
typedef unsigned short keylen_qv;
typedef unsigned int uint_qv;
typedef int percentage_qv;
typedef void void_qv;

// Operation codes.  Codes 0 to 45 are the engines' numbering, 70 and up reach
// only the call library.
enum eOperation : unsigned short
{
    OP_OPEN = 0,
    OP_CLOSE = 1,
    OP_INSERT = 2,
    OP_UPDATE = 3,
    OP_DELETE = 4,
    OP_GET_EQUAL = 5,
    OP_GET_NEXT = 6,
    OP_GET_PREV = 7,
    OP_GET_GREATER = 8,
    OP_GET_GREATER_OR_EQUAL = 9,
    OP_GET_LESS = 10,
    OP_GET_LESS_OR_EQUAL = 11,
    OP_GET_FIRST = 12,
    OP_GET_LAST = 13,
    OP_CREATE = 14,
    OP_STAT = 15,
    OP_DIRECTORY = 18,
    OP_BEGIN_TRANSACTION = 19,
    OP_END_TRANSACTION = 20,
    OP_ABORT_TRANSACTION = 21,
    OP_GET_POSITION = 22,
    OP_GET_DIRECT = 23,
    OP_STEP_NEXT = 24,
    OP_STOP = 25,
    OP_VERSION = 26,
    OP_UNLOCK = 27,
    OP_RESET = 28,
    OP_SET_OWNER = 29,
    OP_CLEAR_OWNER = 30,
    OP_BUILD_INDEX = 31,
    OP_DROP_INDEX = 32,
    OP_STEP_FIRST = 33,
    OP_STEP_LAST = 34,
    OP_STEP_PREV = 35,
    OP_GET_NEXT_EXTENDED = 36,
    OP_GET_PREV_EXTENDED = 37,
    OP_STEP_NEXT_EXTENDED = 38,
    OP_STEP_PREV_EXTENDED = 39,
    OP_INSERT_EXTENDED = 40,
    OP_CONTINUOUS = 42,
    OP_GET_BY_PERCENTAGE = 44,
    OP_FIND_PERCENTAGE = 45,
    OP_UPDATE_BY_KEY = 70,
    OP_DELETE_BY_KEY = 71,
    OP_FIND_FORWARD = 72,
    OP_FIND_BACKWARD = 73,
    OP_PREPARE = 74,
    OP_CONNECT = 78,
    OP_TEST_STORE = 79,
    OP_SET_TIMESTAMP_MODE = 80,
    OP_BEGIN_SNAPSHOT = 88,
    OP_END_SNAPSHOT = 89,
    OP_BUILD_SCHEMA = 90,
    OP_BLOB_BUFFER = 92,
    OP_GET_BLOB = 93,
    OP_SERVER_COMMAND = 94,
    OP_SEEK_MULTI = 95,
    OP_ACL_RELOAD = 96,
    OP_REOPEN = 97,
    OP_SERVER_SQL = 98,
    OP_REOPEN_WITH_DATA = 297,
};

/// The access-rights reload of a server database, as the callers name it.
constexpr unsigned short QV_ACL_RELOAD = OP_ACL_RELOAD;

/// Added to operations 3, 4 and 71: no lock, it asks for the conflict check.
constexpr unsigned short CONFLICT_CHECK_BIAS = 100;

// Key numbers of operation 14.
constexpr char CR_SUBOP_DROP = -128;
constexpr char CR_SUBOP_RENAME = -127;
constexpr char CR_SUBOP_SWAPNAME = -126;
constexpr char CR_SUBOP_CREATE_DBONLY = -125;
constexpr char CR_SUBOP_BY_TABLEDEF = 1;
constexpr char CR_SUBOP_BY_TABLEDEF_NOCHECK = 2;
constexpr char CR_SUBOP_BY_SQL = 3;
constexpr char CR_SUBOP_BY_SQL_NOCHECK = 4;

// Key numbers of operation 78.
constexpr char CONNECT_SUBOP_CONNECT = 0;
constexpr char CONNECT_SUBOP_DISCONNECT = 1;
constexpr char CONNECT_SUBOP_NEW_CONNECTION = 3;
constexpr char CONNECT_SUBOP_RECONNECT = 4;
constexpr char CONNECT_SUBOP_DISCONNECT_FOR_TEST = 5;
constexpr char CONNECT_SUBOP_ASSOCIATE = 6;

// Key numbers of operation 98.
constexpr char SQL_SUBOP_SCHEMA = 0;
constexpr char SQL_SUBOP_CREATE_TABLE = -1;
constexpr char SQL_SUBOP_CREATE_VIEW = -2;

/// Key number of operation 92 that ends the long values of one row.
constexpr char BLOB_SUBOP_END_OF_ROW = (char)0x83;

enum eLockBias : unsigned short
{
    LOCK_BIAS_DEFAULT = 0,
    LOCK_SINGLE_WAIT = 100,
    LOCK_SINGLE_NOWAIT = 200,
    LOCK_MULTI_WAIT = 300,
    LOCK_MULTI_NOWAIT = 400,
    NOWAIT_WRITE = 500,
    ROW_LOCK_X = 200,
    ROW_LOCK_S = 5200,
};

enum eTrnType : short
{
    PARALLEL_TRN = 1000,
    TRN_ISO_READ_COMMITED = 0,
    TRN_ISO_REPEATABLE_READ = 2000,
    TRN_ISO_SERIALIZABLE = 3000,
    SINGLELOCK_READ_COMMITED = 1200,
    MULTILOCK_READ_COMMITED = 1400,
    MULTILOCK_REPEATABLE_READ = 2400,
    MULTILOCK_ISO_SERIALIZABLE = 3400,
    SINGLELOCK_NOGAP = 1200,
    MULTILOCK_NOGAP = 1400,
    MULTILOCK_GAP = 2800,
};

enum eSnapshotType : short
{
    CONSISTENT_READ = 4000,
    CONSISTENT_READ_WITH_BINLOG_POS = 4200,
    MULTILOCK_GAP_SHARE = 2000,
    MULTILOCK_NOGAP_SHARE = 0,
};

enum eOpenMode : char
{
    QV_OPEN_NORMAL = 0,
    QV_OPEN_READONLY = -2,
    QV_OPEN_EXCLUSIVE = -4,
    QV_OPEN_READONLY_EXCLUSIVE = -6,
};

/// Lowers the open mode when the database handle shares files locally.
constexpr char OPEN_MODE_LOCAL_SHARING_BIAS = 64;

enum eServerIsolation : unsigned short
{
    SRV_ISO_READ_UNCOMMITED = 0,
    SRV_ISO_READ_COMMITED = 1,
    SRV_ISO_REPEATABLE_READ = 2,
    SRV_ISO_SERIALIZABLE = 3,
};

enum eTimestampMode
{
    TIMESTAMP_VALUE_CONTROL = 0,
    TIMESTAMP_ALWAYS = 1,
};

enum eReplPosType : char
{
    REPL_POSTYPE_NONE = 0,
    REPL_POSTYPE_MARIA_GTID = 1,
    REPL_POSTYPE_POS = 2,
    REPL_POSTYPE_GTID = 3,
};

enum eBackupMode
{
    QV_BACKUP_START = 0,
    QV_BACKUP_END = 2,
    QV_BACKUP_MODE_OK = 0,
    QV_BACKUP_MODE_NOT_SUPPORT = 1,
    QV_BACKUP_MODE_BUSY = 88,
    QV_BACKUP_MODE_NOT_PERMIT = 41,
    QV_BACKUP_MODE_SERVER_ERROR = 91,
};

}  // namespace qorp
}  // namespace protocol
}  // namespace db
}  // namespace hvn
