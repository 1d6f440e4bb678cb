#pragma once
// Operation codes and statuses the engine core serves (the numbering of the
// call entry).  An operation arrives as its base code plus a bias; the bias
// is always a multiple of 100, so the base is the code modulo 100.

namespace hvn {
namespace engine {

namespace op {
enum : unsigned short {
    OPEN = 0, CLOSE = 1, INSERT = 2, UPDATE = 3, DELETE = 4,
    GET_EQUAL = 5, GET_NEXT = 6, GET_PREV = 7, GET_GT = 8, GET_GE = 9,
    GET_LT = 10, GET_LE = 11, GET_FIRST = 12, GET_LAST = 13,
    CREATE = 14, STAT = 15, DIRECTORY = 18,
    BEGIN_TRN = 19, END_TRN = 20, ABORT_TRN = 21,
    GET_POSITION = 22, GET_DIRECT = 23, STEP_NEXT = 24, STOP = 25, VERSION = 26,
    UNLOCK = 27, RESET = 28, SET_OWNER = 29, CLEAR_OWNER = 30,
    CREATE_INDEX = 31, DROP_INDEX = 32,
    STEP_FIRST = 33, STEP_LAST = 34, STEP_PREV = 35,
    GET_NEXT_EXTENDED = 36, GET_PREV_EXTENDED = 37, STEP_NEXT_EXTENDED = 38, STEP_PREV_EXTENDED = 39,
    INSERT_EXTENDED = 40, GET_BY_PERCENTAGE = 44, FIND_PERCENTAGE = 45,
    FIND_FORWARD = 72, FIND_BACKWARD = 73, PREPARE_FILTER = 74, MULTI_KEY_SEEK = 95,
    RELEASE_LONG_VALUES = 92, GET_LONG_VALUES = 93, DEFINITION = 98,
};
}  // namespace op

/// Lock biases added to the read operations.
namespace lockBias {
enum : unsigned short {
    SINGLE_WAIT = 100, SINGLE_NOWAIT = 200, MULTI_WAIT = 300, MULTI_NOWAIT = 400,
};
}

/// Modes of operation 14 other than the create modes.
namespace createMode {
enum : signed char {
    DROP = -128, RENAME = -127, SWAP = -126, NO_REPLACE = -1, REPLACE = 0,
    DEFINITION = 1,          // from a table definition image; 59 when the table exists
    DEFINITION_REPLACE = 2,  // the same, replacing a table no one uses
};
}

namespace status {
constexpr short SUCCESS = 0;
constexpr short IO_ERROR = 2;             // the file is not a table file, or storage failed
constexpr short FILE_NOT_OPEN = 3;        // position block without a live handle
constexpr short NOT_FOUND = 4;
constexpr short DUPLICATE_KEY = 5;
constexpr short INVALID_KEYNUM = 6;
constexpr short KEY_NOT_MODIFIABLE = 10;
constexpr short NO_CURRENT = 8;
constexpr short END_OF_FILE = 9;
constexpr short FILE_NOT_FOUND = 12;
constexpr short KEY_BUFFER_TOO_SMALL = 21;
constexpr short BUFFER_TOO_SMALL = 22;
constexpr short CANNOT_CREATE = 25;
constexpr short NOT_SUPPORTED = 41;
constexpr short INVALID_BOOKMARK = 43;
constexpr short ACCESS_DENIED = 46;
constexpr short INVALID_OWNER = 51;
constexpr short FILE_EXISTS = 59;
constexpr short CHANGE_CONFLICT = 80;   // the current record was changed by another handle
constexpr short RECORD_LOCKED = 84;
constexpr short FILE_LOCKED = 85;
constexpr short ALREADY_IN_SNAPSHOT = 204;
constexpr short ALREADY_IN_TRANSACTION = 205;
}  // namespace status

}  // namespace engine
}  // namespace hvn
