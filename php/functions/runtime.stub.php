<?php

/** @generate-class-entries */

// Ownership of the objects behind this module's resources, and the
// module's constants.

function swig_quorvella_alter_newobject(mixed $ptr, mixed $newobject): mixed {}

function swig_quorvella_get_newobject(mixed $ptr): mixed {}

/**
 * @var int
 * @cvalue MYSQL_TYPE_MYSQL
 */
const MYSQL_TYPE_MYSQL = UNKNOWN;
/**
 * @var int
 * @cvalue MYSQL_TYPE_MARIA
 */
const MYSQL_TYPE_MARIA = UNKNOWN;
/** @var int */
const CP_ACP = 0;
/** @var int */
const CP_UTF8 = 65001;
/**
 * @var int
 * @cvalue QV_ACL_RELOAD
 */
const QV_ACL_RELOAD = UNKNOWN;
/**
 * @var int
 * @cvalue ft_string
 */
const ft_string = UNKNOWN;
/**
 * @var int
 * @cvalue ft_integer
 */
const ft_integer = UNKNOWN;
/**
 * @var int
 * @cvalue ft_float
 */
const ft_float = UNKNOWN;
/**
 * @var int
 * @cvalue ft_date
 */
const ft_date = UNKNOWN;
/**
 * @var int
 * @cvalue ft_time
 */
const ft_time = UNKNOWN;
/**
 * @var int
 * @cvalue ft_decimal
 */
const ft_decimal = UNKNOWN;
/**
 * @var int
 * @cvalue ft_money
 */
const ft_money = UNKNOWN;
/**
 * @var int
 * @cvalue ft_logical
 */
const ft_logical = UNKNOWN;
/**
 * @var int
 * @cvalue ft_numeric
 */
const ft_numeric = UNKNOWN;
/**
 * @var int
 * @cvalue ft_bfloat
 */
const ft_bfloat = UNKNOWN;
/**
 * @var int
 * @cvalue ft_lstring
 */
const ft_lstring = UNKNOWN;
/**
 * @var int
 * @cvalue ft_zstring
 */
const ft_zstring = UNKNOWN;
/**
 * @var int
 * @cvalue ft_note
 */
const ft_note = UNKNOWN;
/**
 * @var int
 * @cvalue ft_lvar
 */
const ft_lvar = UNKNOWN;
/**
 * @var int
 * @cvalue ft_uinteger
 */
const ft_uinteger = UNKNOWN;
/**
 * @var int
 * @cvalue ft_autoinc
 */
const ft_autoinc = UNKNOWN;
/**
 * @var int
 * @cvalue ft_bit
 */
const ft_bit = UNKNOWN;
/**
 * @var int
 * @cvalue ft_numericsts
 */
const ft_numericsts = UNKNOWN;
/**
 * @var int
 * @cvalue ft_numericsa
 */
const ft_numericsa = UNKNOWN;
/**
 * @var int
 * @cvalue ft_currency
 */
const ft_currency = UNKNOWN;
/**
 * @var int
 * @cvalue ft_timestamp
 */
const ft_timestamp = UNKNOWN;
/**
 * @var int
 * @cvalue ft_blob
 */
const ft_blob = UNKNOWN;
/**
 * @var int
 * @cvalue ft_reserve22
 */
const ft_reserve22 = UNKNOWN;
/**
 * @var int
 * @cvalue ft_reserve23
 */
const ft_reserve23 = UNKNOWN;
/**
 * @var int
 * @cvalue ft_reserve24
 */
const ft_reserve24 = UNKNOWN;
/**
 * @var int
 * @cvalue ft_wstring
 */
const ft_wstring = UNKNOWN;
/**
 * @var int
 * @cvalue ft_wzstring
 */
const ft_wzstring = UNKNOWN;
/**
 * @var int
 * @cvalue ft_guid
 */
const ft_guid = UNKNOWN;
/**
 * @var int
 * @cvalue ft_datetime
 */
const ft_datetime = UNKNOWN;
/**
 * @var int
 * @cvalue ft_myvarchar
 */
const ft_myvarchar = UNKNOWN;
/**
 * @var int
 * @cvalue ft_myvarbinary
 */
const ft_myvarbinary = UNKNOWN;
/**
 * @var int
 * @cvalue ft_mywvarchar
 */
const ft_mywvarchar = UNKNOWN;
/**
 * @var int
 * @cvalue ft_mywvarbinary
 */
const ft_mywvarbinary = UNKNOWN;
/**
 * @var int
 * @cvalue ft_mychar
 */
const ft_mychar = UNKNOWN;
/**
 * @var int
 * @cvalue ft_mywchar
 */
const ft_mywchar = UNKNOWN;
/**
 * @var int
 * @cvalue ft_mydate
 */
const ft_mydate = UNKNOWN;
/**
 * @var int
 * @cvalue ft_mytime
 */
const ft_mytime = UNKNOWN;
/**
 * @var int
 * @cvalue ft_mydatetime
 */
const ft_mydatetime = UNKNOWN;
/**
 * @var int
 * @cvalue ft_mytimestamp
 */
const ft_mytimestamp = UNKNOWN;
/**
 * @var int
 * @cvalue ft_mytext
 */
const ft_mytext = UNKNOWN;
/**
 * @var int
 * @cvalue ft_myblob
 */
const ft_myblob = UNKNOWN;
/**
 * @var int
 * @cvalue ft_autoIncUnsigned
 */
const ft_autoIncUnsigned = UNKNOWN;
/**
 * @var int
 * @cvalue ft_myfixedbinary
 */
const ft_myfixedbinary = UNKNOWN;
/**
 * @var int
 * @cvalue ft_myjson
 */
const ft_myjson = UNKNOWN;
/**
 * @var int
 * @cvalue ft_mygeometry
 */
const ft_mygeometry = UNKNOWN;
/**
 * @var int
 * @cvalue ft_myyear
 */
const ft_myyear = UNKNOWN;
/**
 * @var int
 * @cvalue ft_mydecimal
 */
const ft_mydecimal = UNKNOWN;
/**
 * @var int
 * @cvalue ft_nullindicator
 */
const ft_nullindicator = UNKNOWN;
/**
 * @var int
 * @cvalue CMPLOGICAL_VAR_COMP_ALL
 */
const CMPLOGICAL_VAR_COMP_ALL = UNKNOWN;
/**
 * @var int
 * @cvalue CMPLOGICAL_CMPACS
 */
const CMPLOGICAL_CMPACS = UNKNOWN;
/**
 * @var int
 * @cvalue CMPLOGICAL_FIELD
 */
const CMPLOGICAL_FIELD = UNKNOWN;
/**
 * @var int
 * @cvalue CMPLOGICAL_CASEINSENSITIVE
 */
const CMPLOGICAL_CASEINSENSITIVE = UNKNOWN;
/**
 * @var int
 * @cvalue LOCK_BIAS_DEFAULT
 */
const LOCK_BIAS_DEFAULT = UNKNOWN;
/**
 * @var int
 * @cvalue LOCK_SINGLE_WAIT
 */
const LOCK_SINGLE_WAIT = UNKNOWN;
/**
 * @var int
 * @cvalue LOCK_SINGLE_NOWAIT
 */
const LOCK_SINGLE_NOWAIT = UNKNOWN;
/**
 * @var int
 * @cvalue LOCK_MULTI_WAIT
 */
const LOCK_MULTI_WAIT = UNKNOWN;
/**
 * @var int
 * @cvalue LOCK_MULTI_NOWAIT
 */
const LOCK_MULTI_NOWAIT = UNKNOWN;
/**
 * @var int
 * @cvalue NOWAIT_WRITE
 */
const NOWAIT_WRITE = UNKNOWN;
/**
 * @var int
 * @cvalue PARALLEL_TRN
 */
const PARALLEL_TRN = UNKNOWN;
/**
 * @var int
 * @cvalue TRN_ISO_READ_COMMITED
 */
const TRN_ISO_READ_COMMITED = UNKNOWN;
/**
 * @var int
 * @cvalue TRN_ISO_REPEATABLE_READ
 */
const TRN_ISO_REPEATABLE_READ = UNKNOWN;
/**
 * @var int
 * @cvalue TRN_ISO_SERIALIZABLE
 */
const TRN_ISO_SERIALIZABLE = UNKNOWN;
/**
 * @var int
 * @cvalue SINGLELOCK_READ_COMMITED
 */
const SINGLELOCK_READ_COMMITED = UNKNOWN;
/**
 * @var int
 * @cvalue MULTILOCK_READ_COMMITED
 */
const MULTILOCK_READ_COMMITED = UNKNOWN;
/**
 * @var int
 * @cvalue MULTILOCK_REPEATABLE_READ
 */
const MULTILOCK_REPEATABLE_READ = UNKNOWN;
/**
 * @var int
 * @cvalue MULTILOCK_ISO_SERIALIZABLE
 */
const MULTILOCK_ISO_SERIALIZABLE = UNKNOWN;
/**
 * @var int
 * @cvalue SINGLELOCK_NOGAP
 */
const SINGLELOCK_NOGAP = UNKNOWN;
/**
 * @var int
 * @cvalue MULTILOCK_NOGAP
 */
const MULTILOCK_NOGAP = UNKNOWN;
/**
 * @var int
 * @cvalue MULTILOCK_GAP
 */
const MULTILOCK_GAP = UNKNOWN;
/**
 * @var int
 * @cvalue CONSISTENT_READ
 */
const CONSISTENT_READ = UNKNOWN;
/**
 * @var int
 * @cvalue CONSISTENT_READ_WITH_BINLOG_POS
 */
const CONSISTENT_READ_WITH_BINLOG_POS = UNKNOWN;
/**
 * @var int
 * @cvalue MULTILOCK_GAP_SHARE
 */
const MULTILOCK_GAP_SHARE = UNKNOWN;
/**
 * @var int
 * @cvalue MULTILOCK_NOGAP_SHARE
 */
const MULTILOCK_NOGAP_SHARE = UNKNOWN;
/**
 * @var int
 * @cvalue REPL_POSTYPE_NONE
 */
const REPL_POSTYPE_NONE = UNKNOWN;
/**
 * @var int
 * @cvalue REPL_POSTYPE_MARIA_GTID
 */
const REPL_POSTYPE_MARIA_GTID = UNKNOWN;
/**
 * @var int
 * @cvalue REPL_POSTYPE_POS
 */
const REPL_POSTYPE_POS = UNKNOWN;
/**
 * @var int
 * @cvalue REPL_POSTYPE_GTID
 */
const REPL_POSTYPE_GTID = UNKNOWN;
/**
 * @var int
 * @cvalue ROW_LOCK_X
 */
const ROW_LOCK_X = UNKNOWN;
/**
 * @var int
 * @cvalue ROW_LOCK_S
 */
const ROW_LOCK_S = UNKNOWN;
/**
 * @var int
 * @cvalue SRV_ISO_READ_UNCOMMITED
 */
const SRV_ISO_READ_UNCOMMITED = UNKNOWN;
/**
 * @var int
 * @cvalue SRV_ISO_READ_COMMITED
 */
const SRV_ISO_READ_COMMITED = UNKNOWN;
/**
 * @var int
 * @cvalue SRV_ISO_REPEATABLE_READ
 */
const SRV_ISO_REPEATABLE_READ = UNKNOWN;
/**
 * @var int
 * @cvalue SRV_ISO_SERIALIZABLE
 */
const SRV_ISO_SERIALIZABLE = UNKNOWN;
/**
 * @var int
 * @cvalue QV_OPEN_NORMAL
 */
const QV_OPEN_NORMAL = UNKNOWN;
/**
 * @var int
 * @cvalue QV_OPEN_READONLY
 */
const QV_OPEN_READONLY = UNKNOWN;
/**
 * @var int
 * @cvalue QV_OPEN_EXCLUSIVE
 */
const QV_OPEN_EXCLUSIVE = UNKNOWN;
/**
 * @var int
 * @cvalue QV_OPEN_READONLY_EXCLUSIVE
 */
const QV_OPEN_READONLY_EXCLUSIVE = UNKNOWN;
/**
 * @var int
 * @cvalue BT_AL_LEFT
 */
const BT_AL_LEFT = UNKNOWN;
/** @var int */
const BT_AL_CENTER = 2;
/**
 * @var int
 * @cvalue BT_AL_RIGHT
 */
const BT_AL_RIGHT = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_TABLE_YET_OPEN
 */
const STATUS_TABLE_YET_OPEN = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_DURING_TRANSACTION
 */
const STATUS_DURING_TRANSACTION = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_NO_ACR_UPDATE_DELETE
 */
const STATUS_NO_ACR_UPDATE_DELETE = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_NO_ACR_INSERT
 */
const STATUS_NO_ACR_INSERT = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_NO_ACR_READ
 */
const STATUS_NO_ACR_READ = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_CANT_ALLOC_MEMORY
 */
const STATUS_CANT_ALLOC_MEMORY = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_USE_KEYFIELD
 */
const STATUS_USE_KEYFIELD = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_TOO_MANY_TABLES
 */
const STATUS_TOO_MANY_TABLES = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVARID_PRM_KEY_NUM
 */
const STATUS_INVARID_PRM_KEY_NUM = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVARID_PNT_KEY_NUM
 */
const STATUS_INVARID_PNT_KEY_NUM = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVARID_REP_KEY_NUM
 */
const STATUS_INVARID_REP_KEY_NUM = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVARID_FIELD_IDX
 */
const STATUS_INVARID_FIELD_IDX = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_ALREADY_DELETED
 */
const STATUS_ALREADY_DELETED = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_LMITS_MAX_TABLES
 */
const STATUS_LMITS_MAX_TABLES = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_DB_YET_OPEN
 */
const STATUS_DB_YET_OPEN = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_TABLENAME_NOTFOUND
 */
const STATUS_TABLENAME_NOTFOUND = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_DIFFERENT_DBVERSION
 */
const STATUS_DIFFERENT_DBVERSION = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_DUPLICATE_FIELDNAME
 */
const STATUS_DUPLICATE_FIELDNAME = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVALID_TABLE_IDX
 */
const STATUS_INVALID_TABLE_IDX = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_AUTH_DENIED
 */
const STATUS_AUTH_DENIED = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_TOO_MANY_FIELDS
 */
const STATUS_TOO_MANY_FIELDS = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_FILTERSTRING_ERROR
 */
const STATUS_FILTERSTRING_ERROR = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVALID_FIELDLENGTH
 */
const STATUS_INVALID_FIELDLENGTH = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVALID_KEYTYPE
 */
const STATUS_INVALID_KEYTYPE = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_LVAR_NOTE_NOT_LAST
 */
const STATUS_LVAR_NOTE_NOT_LAST = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_NODEF_FOR_CONVERT
 */
const STATUS_NODEF_FOR_CONVERT = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_QRV_NEED_VARLENGTH
 */
const STATUS_QRV_NEED_VARLENGTH = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVALID_VARIABLETABLE
 */
const STATUS_INVALID_VARIABLETABLE = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_AUTOINC_SPACE_ERROR
 */
const STATUS_AUTOINC_SPACE_ERROR = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_TOO_LONG_OWNERNAME
 */
const STATUS_TOO_LONG_OWNERNAME = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_CANT_DEL_FOR_REL
 */
const STATUS_CANT_DEL_FOR_REL = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_NO_AUTOINC_SPACE
 */
const STATUS_NO_AUTOINC_SPACE = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVALID_RECLEN
 */
const STATUS_INVALID_RECLEN = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVALID_FIELDVALUE
 */
const STATUS_INVALID_FIELDVALUE = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVALID_VALLEN
 */
const STATUS_INVALID_VALLEN = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_FIELDTYPE_NOTSUPPORT
 */
const STATUS_FIELDTYPE_NOTSUPPORT = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVALID_NULLMODE
 */
const STATUS_INVALID_NULLMODE = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_TOO_LARGE_VALUE
 */
const STATUS_TOO_LARGE_VALUE = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_SQL_PARSE_ERROR
 */
const STATUS_SQL_PARSE_ERROR = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_SUCCESS
 */
const STATUS_SUCCESS = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_PROGRAM_ERROR
 */
const STATUS_PROGRAM_ERROR = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_IO_ERROR
 */
const STATUS_IO_ERROR = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_FILE_NOT_OPENED
 */
const STATUS_FILE_NOT_OPENED = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_NOT_FOUND_TI
 */
const STATUS_NOT_FOUND_TI = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_DUPPLICATE_KEYVALUE
 */
const STATUS_DUPPLICATE_KEYVALUE = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVALID_KEYNUM
 */
const STATUS_INVALID_KEYNUM = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_NO_CURRENT
 */
const STATUS_NO_CURRENT = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_EOF
 */
const STATUS_EOF = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_TABLE_NOTOPEN
 */
const STATUS_TABLE_NOTOPEN = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_REQUESTER_DEACTIVE
 */
const STATUS_REQUESTER_DEACTIVE = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_KEYBUFFERTOOSMALL
 */
const STATUS_KEYBUFFERTOOSMALL = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_BUFFERTOOSMALL
 */
const STATUS_BUFFERTOOSMALL = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_CANT_CREATE
 */
const STATUS_CANT_CREATE = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_NOSUPPORT_OP
 */
const STATUS_NOSUPPORT_OP = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVALID_BOOKMARK
 */
const STATUS_INVALID_BOOKMARK = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_ACCESS_DENIED
 */
const STATUS_ACCESS_DENIED = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVALID_OWNERNAME
 */
const STATUS_INVALID_OWNERNAME = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_TABLE_EXISTS_ERROR
 */
const STATUS_TABLE_EXISTS_ERROR = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_LIMMIT_OF_REJECT
 */
const STATUS_LIMMIT_OF_REJECT = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_WARKSPACE_TOO_SMALL
 */
const STATUS_WARKSPACE_TOO_SMALL = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_REACHED_FILTER_COND
 */
const STATUS_REACHED_FILTER_COND = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVALID_FIELD_OFFSET
 */
const STATUS_INVALID_FIELD_OFFSET = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_CHANGE_CONFLICT
 */
const STATUS_CHANGE_CONFLICT = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVALID_LOCKTYPE
 */
const STATUS_INVALID_LOCKTYPE = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_LOCK_ERROR
 */
const STATUS_LOCK_ERROR = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_FILE_LOCKED
 */
const STATUS_FILE_LOCKED = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_CANNOT_LOCK_TABLE
 */
const STATUS_CANNOT_LOCK_TABLE = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVALID_KEYNAME
 */
const STATUS_INVALID_KEYNAME = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVALID_DATASIZE
 */
const STATUS_INVALID_DATASIZE = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_INVALID_FIELDNAME
 */
const STATUS_INVALID_FIELDNAME = UNKNOWN;
/**
 * @var int
 * @cvalue ERROR_QV_INVALID_CLINETHOST
 */
const ERROR_QV_INVALID_CLINETHOST = UNKNOWN;
/**
 * @var int
 * @cvalue ERROR_NO_DATABASE
 */
const ERROR_NO_DATABASE = UNKNOWN;
/**
 * @var int
 * @cvalue ERROR_NOSPECIFY_TABLE
 */
const ERROR_NOSPECIFY_TABLE = UNKNOWN;
/**
 * @var int
 * @cvalue ERROR_LOAD_CLIBRARY
 */
const ERROR_LOAD_CLIBRARY = UNKNOWN;
/**
 * @var int
 * @cvalue ERROR_INDEX_RND_INIT
 */
const ERROR_INDEX_RND_INIT = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_ALREADY_INSNAPSHOT
 */
const STATUS_ALREADY_INSNAPSHOT = UNKNOWN;
/**
 * @var int
 * @cvalue STATUS_ALREADY_INTRANSACTION
 */
const STATUS_ALREADY_INTRANSACTION = UNKNOWN;
/**
 * @var int
 * @cvalue SERVER_CLIENT_NOT_COMPATIBLE
 */
const SERVER_CLIENT_NOT_COMPATIBLE = UNKNOWN;
/**
 * @var int
 * @cvalue NET_BAD_SRB_FORMAT
 */
const NET_BAD_SRB_FORMAT = UNKNOWN;
/**
 * @var int
 * @cvalue ERROR_QV_HOSTNAME_NOT_FOUND
 */
const ERROR_QV_HOSTNAME_NOT_FOUND = UNKNOWN;
/**
 * @var int
 * @cvalue ERROR_QV_CONNECTION_FAILURE
 */
const ERROR_QV_CONNECTION_FAILURE = UNKNOWN;
/**
 * @var int
 * @cvalue ERROR_QV_NOT_CONNECTED
 */
const ERROR_QV_NOT_CONNECTED = UNKNOWN;
/**
 * @var int
 * @cvalue ERROR_QV_NET_TIMEOUT
 */
const ERROR_QV_NET_TIMEOUT = UNKNOWN;
/**
 * @var int
 * @cvalue ERROR_QV_NET_REMOTE_DISCONNECT
 */
const ERROR_QV_NET_REMOTE_DISCONNECT = UNKNOWN;
/**
 * @var int
 * @cvalue ERROR_QV_NET_TOO_BIGDATA
 */
const ERROR_QV_NET_TOO_BIGDATA = UNKNOWN;
/**
 * @var int
 * @cvalue ERROR_QV_NET_OTHER
 */
const ERROR_QV_NET_OTHER = UNKNOWN;
/**
 * @var int
 * @cvalue ERROR_QV_C_CLIENT_UNKNOWN
 */
const ERROR_QV_C_CLIENT_UNKNOWN = UNKNOWN;
/**
 * @var int
 * @cvalue ERROR_QV_RECONNECTED_OFFSET
 */
const ERROR_QV_RECONNECTED_OFFSET = UNKNOWN;
/**
 * @var int
 * @cvalue ERROR_QV_INVALID_SERVER_ROLE
 */
const ERROR_QV_INVALID_SERVER_ROLE = UNKNOWN;
/**
 * @var int
 * @cvalue ERROR_QV_RECONNECTED
 */
const ERROR_QV_RECONNECTED = UNKNOWN;
/**
 * @var int
 * @cvalue MYSQL_ERROR_OFFSET
 */
const MYSQL_ERROR_OFFSET = UNKNOWN;
/** @var string */
const QUORVELLA_SCHEMANAME = "quorvella_schema";
/**
 * @var int
 * @cvalue TYPE_SCHEMA_ZDF
 */
const TYPE_SCHEMA_ZDF = UNKNOWN;
/**
 * @var int
 * @cvalue TYPE_SCHEMA_DDF
 */
const TYPE_SCHEMA_DDF = UNKNOWN;
/** @var int */
const FILTER_CURRENT_TYPE_NOTINC = 0;
/** @var int */
const FILTER_CURRENT_TYPE_INC = 1;
/** @var int */
const FILTER_CURRENT_TYPE_NOBOOKMARK = 2;
/** @var string */
const NIS_FILED_NAME = "\$nf";
/** @var int */
const OWNERNAME_SIZE = 12;
/**
 * @var int
 * @cvalue QV_BACKUP_START
 */
const QV_BACKUP_START = UNKNOWN;
/**
 * @var int
 * @cvalue QV_BACKUP_END
 */
const QV_BACKUP_END = UNKNOWN;
/**
 * @var int
 * @cvalue QV_BACKUP_MODE_OK
 */
const QV_BACKUP_MODE_OK = UNKNOWN;
/**
 * @var int
 * @cvalue QV_BACKUP_MODE_NOT_SUPPORT
 */
const QV_BACKUP_MODE_NOT_SUPPORT = UNKNOWN;
/**
 * @var int
 * @cvalue QV_BACKUP_MODE_BUSY
 */
const QV_BACKUP_MODE_BUSY = UNKNOWN;
/**
 * @var int
 * @cvalue QV_BACKUP_MODE_NOT_PERMIT
 */
const QV_BACKUP_MODE_NOT_PERMIT = UNKNOWN;
/**
 * @var int
 * @cvalue QV_BACKUP_MODE_SERVER_ERROR
 */
const QV_BACKUP_MODE_SERVER_ERROR = UNKNOWN;
/**
 * @var float
 * @cvalue DFV_TIMESTAMP_DEFAULT
 */
const DFV_TIMESTAMP_DEFAULT = UNKNOWN;
/** @var int */
const HA_ROLE_SLAVE = 0;
/** @var int */
const HA_ROLE_MASTER = 1;
/** @var int */
const HA_ROLE_NONE = 2;
/** @var int */
const HA_RESTORE_ROLE = 4;
/** @var int */
const HA_ENABLE_FAILOVER = 8;
/**
 * @var string
 * @cvalue version::CPP_INTERFACE_VER_MAJOR
 */
const CPP_INTERFACE_VER_MAJOR = UNKNOWN;
/**
 * @var string
 * @cvalue version::CPP_INTERFACE_VER_MINOR
 */
const CPP_INTERFACE_VER_MINOR = UNKNOWN;
/**
 * @var string
 * @cvalue version::CPP_INTERFACE_VER_RELEASE
 */
const CPP_INTERFACE_VER_RELEASE = UNKNOWN;
/**
 * @var int
 * @cvalue version::QUORVELLA_VER_MAJOR
 */
const QUORVELLA_VER_MAJOR = UNKNOWN;
/**
 * @var int
 * @cvalue version::QUORVELLA_VER_MINOR
 */
const QUORVELLA_VER_MINOR = UNKNOWN;
/**
 * @var int
 * @cvalue version::QUORVELLA_VER_RELEASE
 */
const QUORVELLA_VER_RELEASE = UNKNOWN;
/**
 * @var int
 * @cvalue MAX_KEY_SEGMENT
 */
const MAX_KEY_SEGMENT = UNKNOWN;
/**
 * @var int
 * @cvalue TIMESTAMP_ALWAYS
 */
const TIMESTAMP_ALWAYS = UNKNOWN;
/**
 * @var int
 * @cvalue TIMESTAMP_VALUE_CONTROL
 */
const TIMESTAMP_VALUE_CONTROL = UNKNOWN;
/**
 * @var int
 * @cvalue eCend
 */
const eCend = UNKNOWN;
/**
 * @var int
 * @cvalue eCand
 */
const eCand = UNKNOWN;
/**
 * @var int
 * @cvalue eCor
 */
const eCor = UNKNOWN;
/**
 * @var int
 * @cvalue eEqual
 */
const eEqual = UNKNOWN;
/**
 * @var int
 * @cvalue eGreater
 */
const eGreater = UNKNOWN;
/**
 * @var int
 * @cvalue eLess
 */
const eLess = UNKNOWN;
/**
 * @var int
 * @cvalue eNotEq
 */
const eNotEq = UNKNOWN;
/**
 * @var int
 * @cvalue eGreaterEq
 */
const eGreaterEq = UNKNOWN;
/**
 * @var int
 * @cvalue eLessEq
 */
const eLessEq = UNKNOWN;
/**
 * @var int
 * @cvalue eBitAnd
 */
const eBitAnd = UNKNOWN;
/**
 * @var int
 * @cvalue eNotBitAnd
 */
const eNotBitAnd = UNKNOWN;
/**
 * @var int
 * @cvalue eIsNull
 */
const eIsNull = UNKNOWN;
/**
 * @var int
 * @cvalue eIsNotNull
 */
const eIsNotNull = UNKNOWN;
/**
 * @var int
 * @cvalue nstable::changeCurrentCc
 */
const nstable_changeCurrentCc = UNKNOWN;
/**
 * @var int
 * @cvalue nstable::changeCurrentNcc
 */
const nstable_changeCurrentNcc = UNKNOWN;
/**
 * @var int
 * @cvalue nstable::changeInKey
 */
const nstable_changeInKey = UNKNOWN;
/**
 * @var int
 * @cvalue nstable::findForword
 */
const nstable_findForword = UNKNOWN;
/**
 * @var int
 * @cvalue nstable::findBackForword
 */
const nstable_findBackForword = UNKNOWN;
/**
 * @var int
 * @cvalue nstable::findContinue
 */
const nstable_findContinue = UNKNOWN;
/**
 * @var int
 * @cvalue nstable::inkey
 */
const nstable_inkey = UNKNOWN;
/**
 * @var int
 * @cvalue TABLE_NUM_TMP
 */
const TABLE_NUM_TMP = UNKNOWN;
/**
 * @var int
 * @cvalue eMinlen
 */
const eMinlen = UNKNOWN;
/**
 * @var int
 * @cvalue eMaxlen
 */
const eMaxlen = UNKNOWN;
/**
 * @var int
 * @cvalue eDefaultlen
 */
const eDefaultlen = UNKNOWN;
/**
 * @var int
 * @cvalue eDecimals
 */
const eDecimals = UNKNOWN;
/** @var int */
const table_clearNull = 0;
/** @var int */
const table_defaultNull = 1;
/**
 * @var int
 * @cvalue queryBase::none
 */
const queryBase_none = UNKNOWN;
/**
 * @var int
 * @cvalue queryBase::joinHasOneOrHasMany
 */
const queryBase_joinHasOneOrHasMany = UNKNOWN;
/**
 * @var int
 * @cvalue queryBase::combineCondition
 */
const queryBase_combineCondition = UNKNOWN;
/** @var int */
const database_CMP_MODE_MYSQL_NULL = 1;
/** @var int */
const database_CMP_MODE_OLD_NULL = 0;
/** @var int */
const database_CMP_MODE_BINFD_DEFAULT_STR = 2;
/**
 * @var int
 * @cvalue MAX_CHAR_INFO
 */
const MAX_CHAR_INFO = UNKNOWN;
/**
 * @var int
 * @cvalue CHARSET_LATIN1
 */
const CHARSET_LATIN1 = UNKNOWN;
/**
 * @var int
 * @cvalue CHARSET_CP850
 */
const CHARSET_CP850 = UNKNOWN;
/**
 * @var int
 * @cvalue CHARSET_ASCII
 */
const CHARSET_ASCII = UNKNOWN;
/**
 * @var int
 * @cvalue CHARSET_SJIS
 */
const CHARSET_SJIS = UNKNOWN;
/**
 * @var int
 * @cvalue CHARSET_UTF8
 */
const CHARSET_UTF8 = UNKNOWN;
/**
 * @var int
 * @cvalue CHARSET_USC2
 */
const CHARSET_USC2 = UNKNOWN;
/**
 * @var int
 * @cvalue CHARSET_UTF8B4
 */
const CHARSET_UTF8B4 = UNKNOWN;
/**
 * @var int
 * @cvalue CHARSET_UTF16LE
 */
const CHARSET_UTF16LE = UNKNOWN;
/**
 * @var int
 * @cvalue CHARSET_CP932
 */
const CHARSET_CP932 = UNKNOWN;
/**
 * @var int
 * @cvalue CHARSET_EUCJ
 */
const CHARSET_EUCJ = UNKNOWN;
