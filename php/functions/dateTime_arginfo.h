/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: ef2f269c1d3e671c77cf5a8a85ec58ff9fb10208 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_new_btrdate, 0, 0, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_new_btrtime arginfo_new_btrdate

#define arginfo_new_btrdatetime arginfo_new_btrdate

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_new_btrtimestamp, 0, 0, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, ticks, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, time, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrtimestamp_tostring, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, ts, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrtimestamp_fromstring, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, ts, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, text, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrdate_dd_get, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, date, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrdate_dd_set, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, date, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_btrdate_mm_get arginfo_btrdate_dd_get

#define arginfo_btrdate_mm_set arginfo_btrdate_dd_set

#define arginfo_btrdate_yy_get arginfo_btrdate_dd_get

#define arginfo_btrdate_yy_set arginfo_btrdate_dd_set

#define arginfo_btrdate_i_get arginfo_btrdate_dd_get

#define arginfo_btrdate_i_set arginfo_btrdate_dd_set

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrtime_uu_get, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, time, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrtime_uu_set, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, time, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_btrtime_ss_get arginfo_btrtime_uu_get

#define arginfo_btrtime_ss_set arginfo_btrtime_uu_set

#define arginfo_btrtime_nn_get arginfo_btrtime_uu_get

#define arginfo_btrtime_nn_set arginfo_btrtime_uu_set

#define arginfo_btrtime_hh_get arginfo_btrtime_uu_get

#define arginfo_btrtime_hh_set arginfo_btrtime_uu_set

#define arginfo_btrtime_i_get arginfo_btrtime_uu_get

#define arginfo_btrtime_i_set arginfo_btrtime_uu_set

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrdatetime_time_get, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, dateTime, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrdatetime_time_set, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, dateTime, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_btrdatetime_date_get arginfo_btrdatetime_time_get

#define arginfo_btrdatetime_date_set arginfo_btrdatetime_time_set

#define arginfo_btrdatetime_i64_get arginfo_btrdatetime_time_get

#define arginfo_btrdatetime_i64_set arginfo_btrdatetime_time_set

#define arginfo_btrtimestamp_i64_get arginfo_btrtimestamp_tostring

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_btrtimestamp_i64_set, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, ts, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()


ZEND_FUNCTION(new_btrdate);
/* Takes no parameters and reuses the argument info of new_btrdate, as new_btrdatetime does too. */
ZEND_FUNCTION(new_btrtime);
ZEND_FUNCTION(new_btrdatetime);
/* The parameter names cover only part of what is accepted: in dateTime.cpp the first argument may
   be an integer, a string or a btrDate object, and the second is used only with a date. Both are
   marked optional here because one argument info has to describe all the overloads. */
ZEND_FUNCTION(new_btrtimestamp);
/* Its argument info, a single required ts, also serves btrtimestamp_i64_get. */
ZEND_FUNCTION(btrtimestamp_tostring);
/* Both arguments are required, yet text may be null: the handler then stores a zero timestamp. */
ZEND_FUNCTION(btrtimestamp_fromstring);
/* The argument info of this getter stands for the getters of mm, yy and i as well, so renaming its
   parameter renames it for all four. With named arguments in PHP 8 that is a visible change for
   scripts. */
ZEND_FUNCTION(btrdate_dd_get);
/* Likewise shared by the btrDate setters, which take the object first and the new value second. */
ZEND_FUNCTION(btrdate_dd_set);
ZEND_FUNCTION(btrdate_mm_get);
ZEND_FUNCTION(btrdate_mm_set);
/* yy and i are bound as integer in dateTime.cpp, while dd and mm use charByte and charText. The
   value parameter is IS_MIXED for all of them, so the signature does not show this difference. */
ZEND_FUNCTION(btrdate_yy_get);
ZEND_FUNCTION(btrdate_yy_set);
ZEND_FUNCTION(btrdate_i_get);
ZEND_FUNCTION(btrdate_i_set);
/* The btrTime accessors repeat the btrDate pattern with a parameter named time; this getter and
   its setter carry the argument info for ss, nn, hh and i too. */
ZEND_FUNCTION(btrtime_uu_get);
ZEND_FUNCTION(btrtime_uu_set);
ZEND_FUNCTION(btrtime_ss_get);
ZEND_FUNCTION(btrtime_ss_set);
ZEND_FUNCTION(btrtime_nn_get);
ZEND_FUNCTION(btrtime_nn_set);
ZEND_FUNCTION(btrtime_hh_get);
ZEND_FUNCTION(btrtime_hh_set);
/* The one btrTime member bound as integer; uu, ss, nn and hh go through charByte and charText. */
ZEND_FUNCTION(btrtime_i_get);
ZEND_FUNCTION(btrtime_i_set);
/* Works on a member that is itself a btrTime, so it deals in an object of that type and not in a
   number or text. */
ZEND_FUNCTION(btrdatetime_time_get);
ZEND_FUNCTION(btrdatetime_time_set);
/* The counterpart for the btrDate member; it borrows the argument info of the time accessors,
   hence the same parameter names. */
ZEND_FUNCTION(btrdatetime_date_get);
ZEND_FUNCTION(btrdatetime_date_set);
/* Bound as int64, whereas the i64 of a btrTimeStamp is bound as uint64, so the same bits can be
   read differently through the two functions. */
ZEND_FUNCTION(btrdatetime_i64_get);
ZEND_FUNCTION(btrdatetime_i64_set);
ZEND_FUNCTION(btrtimestamp_i64_get);
/* Has its own argument info because no other setter names its first parameter ts. */
ZEND_FUNCTION(btrtimestamp_i64_set);


/* dateTime.cpp includes this header after its handlers and exports the table as dateTimeFunctions.
   A function missing from the table cannot be called from PHP, and an entry without a handler
   fails to link. ZEND_FE_END has to stay last, since registration walks the entries until it meets
   it. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(new_btrdate, arginfo_new_btrdate)
	ZEND_FE(new_btrtime, arginfo_new_btrtime)
	ZEND_FE(new_btrdatetime, arginfo_new_btrdatetime)
	ZEND_FE(new_btrtimestamp, arginfo_new_btrtimestamp)
	ZEND_FE(btrtimestamp_tostring, arginfo_btrtimestamp_tostring)
	ZEND_FE(btrtimestamp_fromstring, arginfo_btrtimestamp_fromstring)
	ZEND_FE(btrdate_dd_get, arginfo_btrdate_dd_get)
	ZEND_FE(btrdate_dd_set, arginfo_btrdate_dd_set)
	ZEND_FE(btrdate_mm_get, arginfo_btrdate_mm_get)
	ZEND_FE(btrdate_mm_set, arginfo_btrdate_mm_set)
	ZEND_FE(btrdate_yy_get, arginfo_btrdate_yy_get)
	ZEND_FE(btrdate_yy_set, arginfo_btrdate_yy_set)
	ZEND_FE(btrdate_i_get, arginfo_btrdate_i_get)
	ZEND_FE(btrdate_i_set, arginfo_btrdate_i_set)
	ZEND_FE(btrtime_uu_get, arginfo_btrtime_uu_get)
	ZEND_FE(btrtime_uu_set, arginfo_btrtime_uu_set)
	ZEND_FE(btrtime_ss_get, arginfo_btrtime_ss_get)
	ZEND_FE(btrtime_ss_set, arginfo_btrtime_ss_set)
	ZEND_FE(btrtime_nn_get, arginfo_btrtime_nn_get)
	ZEND_FE(btrtime_nn_set, arginfo_btrtime_nn_set)
	ZEND_FE(btrtime_hh_get, arginfo_btrtime_hh_get)
	ZEND_FE(btrtime_hh_set, arginfo_btrtime_hh_set)
	ZEND_FE(btrtime_i_get, arginfo_btrtime_i_get)
	ZEND_FE(btrtime_i_set, arginfo_btrtime_i_set)
	ZEND_FE(btrdatetime_time_get, arginfo_btrdatetime_time_get)
	ZEND_FE(btrdatetime_time_set, arginfo_btrdatetime_time_set)
	ZEND_FE(btrdatetime_date_get, arginfo_btrdatetime_date_get)
	ZEND_FE(btrdatetime_date_set, arginfo_btrdatetime_date_set)
	ZEND_FE(btrdatetime_i64_get, arginfo_btrdatetime_i64_get)
	ZEND_FE(btrdatetime_i64_set, arginfo_btrdatetime_i64_set)
	ZEND_FE(btrtimestamp_i64_get, arginfo_btrtimestamp_i64_get)
	ZEND_FE(btrtimestamp_i64_set, arginfo_btrtimestamp_i64_set)
	ZEND_FE_END
};
