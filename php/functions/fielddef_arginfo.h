/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: d591afb3c9ee215e91a5e3c39fff7e0f846b53f8 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_new_fielddef_t_my, 0, 0, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_new_fielddef arginfo_new_fielddef_t_my

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_fielddef_t_my_type_get, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, def, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_fielddef_t_my_type_set, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, def, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_fielddef_t_my_len_get arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_t_my_len_set arginfo_fielddef_t_my_type_set

#define arginfo_fielddef_t_my_decimals_get arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_t_my_decimals_set arginfo_fielddef_t_my_type_set

#define arginfo_fielddef_t_my_max_get arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_t_my_max_set arginfo_fielddef_t_my_type_set

#define arginfo_fielddef_t_my_min_get arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_t_my_min_set arginfo_fielddef_t_my_type_set

#define arginfo_fielddef_t_my_pos_get arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_t_my_pos_set arginfo_fielddef_t_my_type_set

#define arginfo_fielddef_t_my_ddfid_get arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_t_my_ddfid_set arginfo_fielddef_t_my_type_set

#define arginfo_fielddef_t_my_nullvalue_get arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_t_my_nullvalue_set arginfo_fielddef_t_my_type_set

#define arginfo_fielddef_t_my_keylen_get arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_t_my_keylen_set arginfo_fielddef_t_my_type_set

#define arginfo_fielddef_name arginfo_fielddef_t_my_type_get

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_fielddef_setname, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, def, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, name, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_fielddef_typename arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_align arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_defaultvalue arginfo_fielddef_t_my_type_get

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_fielddef_setdefaultvalue, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, def, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, v, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_fielddef_isdefaultnull arginfo_fielddef_t_my_type_get

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_fielddef_setlenbycharnum, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, def, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, charCount, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_fielddef_charnum arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_isvalidcharnum arginfo_fielddef_t_my_type_get

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_fielddef_setdecimaldigits, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, def, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, digits, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, decimals, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_fielddef_charsetindex arginfo_fielddef_t_my_type_get

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_fielddef_setcharsetindex, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, def, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, index, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_fielddef_codepage arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_isstringtype arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_ispadchartype arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_isintegertype arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_isnumerictype arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_isdatetimetype arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_isnullable arginfo_fielddef_t_my_type_get

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_fielddef_setnullable, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, def, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, nullable, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO_WITH_DEFAULT_VALUE(0, defaultNull, IS_MIXED, 0, "true")
ZEND_END_ARG_INFO()

#define arginfo_fielddef_istimestamponupdate arginfo_fielddef_t_my_type_get

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_fielddef_settimestamponupdate, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, def, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, onUpdate, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_fielddef_isusepadchar arginfo_fielddef_t_my_type_get

#define arginfo_fielddef_istrimpadchar arginfo_fielddef_t_my_type_get

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_fielddef_setpadcharsettings, 0, 3, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, def, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, usePadChar, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, trimPadChar, IS_MIXED, 0)
ZEND_END_ARG_INFO()


ZEND_FUNCTION(new_fielddef_t_my);
/* Takes no arguments and reuses the description of new_fielddef_t_my. These lines are only
   prototypes: the bodies stand in fielddef.cpp, which includes this header after them. A name that
   is declared and listed in the table but has no body there fails at link time. */
ZEND_FUNCTION(new_fielddef);
/* The argument description of this getter, with the single parameter def, is the one that the
   other one-argument functions in this header are aliased to. Renaming def there would rename it
   for all of them and break PHP callers that pass it as a named argument. */
ZEND_FUNCTION(fielddef_t_my_type_get);
/* The description with def and value serves all the setters of the plain record. The setters of
   the definition have descriptions of their own, because their second parameter carries a more
   specific name. */
ZEND_FUNCTION(fielddef_t_my_type_set);
ZEND_FUNCTION(fielddef_t_my_len_get);
ZEND_FUNCTION(fielddef_t_my_len_set);
ZEND_FUNCTION(fielddef_t_my_decimals_get);
ZEND_FUNCTION(fielddef_t_my_decimals_set);
/* max and min are exchanged as floating-point numbers, while the other members of the record are
   exchanged as integers. The descriptions do not show this, since they declare IS_MIXED for both
   kinds. */
ZEND_FUNCTION(fielddef_t_my_max_get);
ZEND_FUNCTION(fielddef_t_my_max_set);
ZEND_FUNCTION(fielddef_t_my_min_get);
ZEND_FUNCTION(fielddef_t_my_min_set);
ZEND_FUNCTION(fielddef_t_my_pos_get);
ZEND_FUNCTION(fielddef_t_my_pos_set);
/* Record members are reached one by one through such get and set pairs. A new member needs a
   QV_MEMBER line in fielddef.cpp and an entry for both functions in the stub, from which the
   prototypes, aliases and table rows come. */
ZEND_FUNCTION(fielddef_t_my_ddfid_get);
ZEND_FUNCTION(fielddef_t_my_ddfid_set);
/* The name is all lower case here while the C++ member is nullValue. PHP looks up function names
   without regard to case, so a script may call it in either spelling. */
ZEND_FUNCTION(fielddef_t_my_nullvalue_get);
ZEND_FUNCTION(fielddef_t_my_nullvalue_set);
ZEND_FUNCTION(fielddef_t_my_keylen_get);
ZEND_FUNCTION(fielddef_t_my_keylen_set);
ZEND_FUNCTION(fielddef_name);
/* Has its own description only because its second parameter is called name instead of value; the
   shape is otherwise that of a record setter. */
ZEND_FUNCTION(fielddef_setname);
ZEND_FUNCTION(fielddef_typename);
ZEND_FUNCTION(fielddef_align);
/* Returns the default as text whatever kind of value it was set from, so a default set from a
   float or an integer also comes back through defaultValue_str as a string. */
ZEND_FUNCTION(fielddef_defaultvalue);
/* The one function here whose body is written out by hand instead of through QV_FUNCTION or
   QV_MEMBER, since it has to choose among four rows. The IS_MIXED declaration of v fits this: the
   kind of the value the caller passes decides how it is stored. */
ZEND_FUNCTION(fielddef_setdefaultvalue);
ZEND_FUNCTION(fielddef_isdefaultnull);
/* Takes a number of characters, not a length. The conversion to a length is left to the
   definition, and charnum is the matching read. */
ZEND_FUNCTION(fielddef_setlenbycharnum);
ZEND_FUNCTION(fielddef_charnum);
ZEND_FUNCTION(fielddef_isvalidcharnum);
/* Both numbers are required and are described as digits and decimals, in that order. Callers can
   use these names as named arguments to avoid mixing them up. */
ZEND_FUNCTION(fielddef_setdecimaldigits);
ZEND_FUNCTION(fielddef_charsetindex);
/* The second parameter is called index, and the value read back by fielddef_charsetindex is the
   same setting. fielddef_codepage has no setter of its own here. */
ZEND_FUNCTION(fielddef_setcharsetindex);
ZEND_FUNCTION(fielddef_codepage);
/* Asks a definition, unlike isstringtype in the field type unit, which takes a bare type code. PHP
   functions share one global namespace, so the fielddef_ prefix is what keeps the two apart. */
ZEND_FUNCTION(fielddef_isstringtype);
ZEND_FUNCTION(fielddef_ispadchartype);
ZEND_FUNCTION(fielddef_isintegertype);
ZEND_FUNCTION(fielddef_isnumerictype);
ZEND_FUNCTION(fielddef_isdatetimetype);
ZEND_FUNCTION(fielddef_isnullable);
/* The only function here with an optional parameter: two arguments are required and defaultNull is
   the third. The default "true" in the description is text for reflection and the engine; in an
   ordinary call that omits the argument, the value comes from the n > 2 test in fielddef.cpp. */
ZEND_FUNCTION(fielddef_setnullable);
ZEND_FUNCTION(fielddef_istimestamponupdate);
/* Takes one flag, called onUpdate, and has no optional part, unlike setnullable. */
ZEND_FUNCTION(fielddef_settimestamponupdate);
ZEND_FUNCTION(fielddef_isusepadchar);
ZEND_FUNCTION(fielddef_istrimpadchar);
/* Sets both pad flags in one call, and both are required, so a caller who wants to change one must
   pass the current value of the other. The two getters above read them separately. */
ZEND_FUNCTION(fielddef_setpadcharsettings);


/* Each row joins a PHP name, its function and its argument description. ZEND_FE derives the
   argument count from the size of the description array, less one element for the return value:
   for setnullable four elements give three arguments, two of them required. The aliases work here
   because the preprocessor replaces them before the size is taken. ZEND_FE_END must stay last, as
   registration walks the table until it meets an entry without a name. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(new_fielddef_t_my, arginfo_new_fielddef_t_my)
	ZEND_FE(new_fielddef, arginfo_new_fielddef)
	ZEND_FE(fielddef_t_my_type_get, arginfo_fielddef_t_my_type_get)
	ZEND_FE(fielddef_t_my_type_set, arginfo_fielddef_t_my_type_set)
	ZEND_FE(fielddef_t_my_len_get, arginfo_fielddef_t_my_len_get)
	ZEND_FE(fielddef_t_my_len_set, arginfo_fielddef_t_my_len_set)
	ZEND_FE(fielddef_t_my_decimals_get, arginfo_fielddef_t_my_decimals_get)
	ZEND_FE(fielddef_t_my_decimals_set, arginfo_fielddef_t_my_decimals_set)
	ZEND_FE(fielddef_t_my_max_get, arginfo_fielddef_t_my_max_get)
	ZEND_FE(fielddef_t_my_max_set, arginfo_fielddef_t_my_max_set)
	ZEND_FE(fielddef_t_my_min_get, arginfo_fielddef_t_my_min_get)
	ZEND_FE(fielddef_t_my_min_set, arginfo_fielddef_t_my_min_set)
	ZEND_FE(fielddef_t_my_pos_get, arginfo_fielddef_t_my_pos_get)
	ZEND_FE(fielddef_t_my_pos_set, arginfo_fielddef_t_my_pos_set)
	ZEND_FE(fielddef_t_my_ddfid_get, arginfo_fielddef_t_my_ddfid_get)
	ZEND_FE(fielddef_t_my_ddfid_set, arginfo_fielddef_t_my_ddfid_set)
	ZEND_FE(fielddef_t_my_nullvalue_get, arginfo_fielddef_t_my_nullvalue_get)
	ZEND_FE(fielddef_t_my_nullvalue_set, arginfo_fielddef_t_my_nullvalue_set)
	ZEND_FE(fielddef_t_my_keylen_get, arginfo_fielddef_t_my_keylen_get)
	ZEND_FE(fielddef_t_my_keylen_set, arginfo_fielddef_t_my_keylen_set)
	ZEND_FE(fielddef_name, arginfo_fielddef_name)
	ZEND_FE(fielddef_setname, arginfo_fielddef_setname)
	ZEND_FE(fielddef_typename, arginfo_fielddef_typename)
	ZEND_FE(fielddef_align, arginfo_fielddef_align)
	ZEND_FE(fielddef_defaultvalue, arginfo_fielddef_defaultvalue)
	ZEND_FE(fielddef_setdefaultvalue, arginfo_fielddef_setdefaultvalue)
	ZEND_FE(fielddef_isdefaultnull, arginfo_fielddef_isdefaultnull)
	ZEND_FE(fielddef_setlenbycharnum, arginfo_fielddef_setlenbycharnum)
	ZEND_FE(fielddef_charnum, arginfo_fielddef_charnum)
	ZEND_FE(fielddef_isvalidcharnum, arginfo_fielddef_isvalidcharnum)
	ZEND_FE(fielddef_setdecimaldigits, arginfo_fielddef_setdecimaldigits)
	ZEND_FE(fielddef_charsetindex, arginfo_fielddef_charsetindex)
	ZEND_FE(fielddef_setcharsetindex, arginfo_fielddef_setcharsetindex)
	ZEND_FE(fielddef_codepage, arginfo_fielddef_codepage)
	ZEND_FE(fielddef_isstringtype, arginfo_fielddef_isstringtype)
	ZEND_FE(fielddef_ispadchartype, arginfo_fielddef_ispadchartype)
	ZEND_FE(fielddef_isintegertype, arginfo_fielddef_isintegertype)
	ZEND_FE(fielddef_isnumerictype, arginfo_fielddef_isnumerictype)
	ZEND_FE(fielddef_isdatetimetype, arginfo_fielddef_isdatetimetype)
	ZEND_FE(fielddef_isnullable, arginfo_fielddef_isnullable)
	ZEND_FE(fielddef_setnullable, arginfo_fielddef_setnullable)
	ZEND_FE(fielddef_istimestamponupdate, arginfo_fielddef_istimestamponupdate)
	ZEND_FE(fielddef_settimestamponupdate, arginfo_fielddef_settimestamponupdate)
	ZEND_FE(fielddef_isusepadchar, arginfo_fielddef_isusepadchar)
	ZEND_FE(fielddef_istrimpadchar, arginfo_fielddef_istrimpadchar)
	ZEND_FE(fielddef_setpadcharsettings, arginfo_fielddef_setpadcharsettings)
	ZEND_FE_END
};
