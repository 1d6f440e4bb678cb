/* This is a generated file, edit the .stub.php file instead.
 * Stub hash: 11656155fdce172462577dfb393feb1fc5c17892 */

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_new_flags, 0, 0, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_new_keysegment arginfo_new_flags

#define arginfo_new_keydef arginfo_new_flags

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_flags_all_get, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, flags, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_flags_all_set, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, flags, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_flags_bit0_get arginfo_flags_all_get

#define arginfo_flags_bit0_set arginfo_flags_all_set

#define arginfo_flags_bit1_get arginfo_flags_all_get

#define arginfo_flags_bit1_set arginfo_flags_all_set

#define arginfo_flags_bit2_get arginfo_flags_all_get

#define arginfo_flags_bit2_set arginfo_flags_all_set

#define arginfo_flags_bit3_get arginfo_flags_all_get

#define arginfo_flags_bit3_set arginfo_flags_all_set

#define arginfo_flags_bit4_get arginfo_flags_all_get

#define arginfo_flags_bit4_set arginfo_flags_all_set

#define arginfo_flags_bit5_get arginfo_flags_all_get

#define arginfo_flags_bit5_set arginfo_flags_all_set

#define arginfo_flags_bit6_get arginfo_flags_all_get

#define arginfo_flags_bit6_set arginfo_flags_all_set

#define arginfo_flags_bit7_get arginfo_flags_all_get

#define arginfo_flags_bit7_set arginfo_flags_all_set

#define arginfo_flags_bit8_get arginfo_flags_all_get

#define arginfo_flags_bit8_set arginfo_flags_all_set

#define arginfo_flags_bit9_get arginfo_flags_all_get

#define arginfo_flags_bit9_set arginfo_flags_all_set

#define arginfo_flags_bita_get arginfo_flags_all_get

#define arginfo_flags_bita_set arginfo_flags_all_set

#define arginfo_flags_bitb_get arginfo_flags_all_get

#define arginfo_flags_bitb_set arginfo_flags_all_set

#define arginfo_flags_bitc_get arginfo_flags_all_get

#define arginfo_flags_bitc_set arginfo_flags_all_set

#define arginfo_flags_bitd_get arginfo_flags_all_get

#define arginfo_flags_bitd_set arginfo_flags_all_set

#define arginfo_flags_bite_get arginfo_flags_all_get

#define arginfo_flags_bite_set arginfo_flags_all_set

#define arginfo_flags_bitf_get arginfo_flags_all_get

#define arginfo_flags_bitf_set arginfo_flags_all_set

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_keysegment_fieldnum_get, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, segment, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_keysegment_fieldnum_set, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, segment, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_keysegment_flags_get arginfo_keysegment_fieldnum_get

#define arginfo_keysegment_flags_set arginfo_keysegment_fieldnum_set

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_keydef_segmentcount_get, 0, 1, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
ZEND_END_ARG_INFO()

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_keydef_segmentcount_set, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, value, IS_MIXED, 0)
ZEND_END_ARG_INFO()

#define arginfo_keydef_keynumber_get arginfo_keydef_segmentcount_get

#define arginfo_keydef_keynumber_set arginfo_keydef_segmentcount_set

#define arginfo_keydef_segments_get arginfo_keydef_segmentcount_get

#define arginfo_keydef_segments_set arginfo_keydef_segmentcount_set

ZEND_BEGIN_ARG_WITH_RETURN_TYPE_INFO_EX(arginfo_keydef_segment, 0, 2, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, key, IS_MIXED, 0)
	ZEND_ARG_TYPE_INFO(0, index, IS_MIXED, 0)
ZEND_END_ARG_INFO()


ZEND_FUNCTION(new_flags);
/* The three constructor functions take no arguments and share the description of new_flags. They
   differ only in the type they allocate. */
ZEND_FUNCTION(new_keysegment);
ZEND_FUNCTION(new_keydef);
/* Its description, with the single parameter flags, also serves the getters of the single bits.
   Renaming the parameter would affect all of them, along with scripts that use it as a named
   argument. */
ZEND_FUNCTION(flags_all_get);
/* Takes the flag word as a whole, whereas the bit setters that share its description use only the
   lowest bit of value. */
ZEND_FUNCTION(flags_all_set);
/* Yields the integer 0 or 1, not a PHP boolean, so a strict comparison with true fails in a
   script. */
ZEND_FUNCTION(flags_bit0_get);
/* The value is masked with 1 before it is stored: 3 sets the bit, since 3 & 1 is 1, but 2 clears
   it, since 2 & 1 is 0. A caller who tests a mask must therefore reduce the result to 0 or 1
   first. */
ZEND_FUNCTION(flags_bit0_set);
ZEND_FUNCTION(flags_bit1_get);
ZEND_FUNCTION(flags_bit1_set);
ZEND_FUNCTION(flags_bit2_get);
ZEND_FUNCTION(flags_bit2_set);
ZEND_FUNCTION(flags_bit3_get);
ZEND_FUNCTION(flags_bit3_set);
ZEND_FUNCTION(flags_bit4_get);
ZEND_FUNCTION(flags_bit4_set);
ZEND_FUNCTION(flags_bit5_get);
ZEND_FUNCTION(flags_bit5_set);
ZEND_FUNCTION(flags_bit6_get);
ZEND_FUNCTION(flags_bit6_set);
ZEND_FUNCTION(flags_bit7_get);
ZEND_FUNCTION(flags_bit7_set);
ZEND_FUNCTION(flags_bit8_get);
ZEND_FUNCTION(flags_bit8_set);
ZEND_FUNCTION(flags_bit9_get);
ZEND_FUNCTION(flags_bit9_set);
/* From here on the bit number is a hexadecimal digit, so bita is the eleventh bit accessor pair.
   The C++ member is spelled bitA; PHP ignores case in function names, so scripts can use that
   spelling too. */
ZEND_FUNCTION(flags_bita_get);
ZEND_FUNCTION(flags_bita_set);
ZEND_FUNCTION(flags_bitb_get);
ZEND_FUNCTION(flags_bitb_set);
ZEND_FUNCTION(flags_bitc_get);
ZEND_FUNCTION(flags_bitc_set);
ZEND_FUNCTION(flags_bitd_get);
ZEND_FUNCTION(flags_bitd_set);
ZEND_FUNCTION(flags_bite_get);
ZEND_FUNCTION(flags_bite_set);
/* The last of the sixteen pairs, bit0 to bitf. Each pair comes from one QV_FLAG_BIT line in
   keydef.cpp, which defines the getter and the setter together. */
ZEND_FUNCTION(flags_bitf_get);
ZEND_FUNCTION(flags_bitf_set);
/* Starts the segment functions, whose first parameter is called segment. The number is exchanged
   as an integer. */
ZEND_FUNCTION(keysegment_fieldnum_get);
ZEND_FUNCTION(keysegment_fieldnum_set);
/* Works with a FLAGS object rather than a number: its type id is the one that the flags_ functions
   require for their first argument, so the result can be passed on to them. */
ZEND_FUNCTION(keysegment_flags_get);
/* Shares its description with keysegment_fieldnum_set, but value must be a FLAGS object here and
   an integer there. IS_MIXED in the description hides the difference. */
ZEND_FUNCTION(keysegment_flags_set);
/* Starts the key definition functions, whose first parameter is called key. */
ZEND_FUNCTION(keydef_segmentcount_get);
/* Has to be called in addition to filling the segments, since neither keydef_segments_set nor
   changes made through keydef_segment adjust the count. */
ZEND_FUNCTION(keydef_segmentcount_set);
ZEND_FUNCTION(keydef_keynumber_get);
ZEND_FUNCTION(keydef_keynumber_set);
/* Returns a view that starts at the first segment of the definition. Reaching a later segment goes
   through keydef_segment. */
ZEND_FUNCTION(keydef_segments_get);
/* Although the parameter is called value, it stands for an entire segment array, and all elements
   up to the capacity are overwritten. */
ZEND_FUNCTION(keydef_segments_set);
/* Has a description of its own because its second parameter is called index. Both arguments are
   required, the index starts at 0, and one outside the array raises an error instead of giving a
   result. */
ZEND_FUNCTION(keydef_segment);


/* Lists the functions for registration; keydefFunctions in keydef.cpp passes the table on. A
   function that is defined but has no row here stays invisible to scripts. The closing ZEND_FE_END
   is the stop mark for the walk over the table and must remain the last entry. */
static const zend_function_entry ext_functions[] = {
	ZEND_FE(new_flags, arginfo_new_flags)
	ZEND_FE(new_keysegment, arginfo_new_keysegment)
	ZEND_FE(new_keydef, arginfo_new_keydef)
	ZEND_FE(flags_all_get, arginfo_flags_all_get)
	ZEND_FE(flags_all_set, arginfo_flags_all_set)
	ZEND_FE(flags_bit0_get, arginfo_flags_bit0_get)
	ZEND_FE(flags_bit0_set, arginfo_flags_bit0_set)
	ZEND_FE(flags_bit1_get, arginfo_flags_bit1_get)
	ZEND_FE(flags_bit1_set, arginfo_flags_bit1_set)
	ZEND_FE(flags_bit2_get, arginfo_flags_bit2_get)
	ZEND_FE(flags_bit2_set, arginfo_flags_bit2_set)
	ZEND_FE(flags_bit3_get, arginfo_flags_bit3_get)
	ZEND_FE(flags_bit3_set, arginfo_flags_bit3_set)
	ZEND_FE(flags_bit4_get, arginfo_flags_bit4_get)
	ZEND_FE(flags_bit4_set, arginfo_flags_bit4_set)
	ZEND_FE(flags_bit5_get, arginfo_flags_bit5_get)
	ZEND_FE(flags_bit5_set, arginfo_flags_bit5_set)
	ZEND_FE(flags_bit6_get, arginfo_flags_bit6_get)
	ZEND_FE(flags_bit6_set, arginfo_flags_bit6_set)
	ZEND_FE(flags_bit7_get, arginfo_flags_bit7_get)
	ZEND_FE(flags_bit7_set, arginfo_flags_bit7_set)
	ZEND_FE(flags_bit8_get, arginfo_flags_bit8_get)
	ZEND_FE(flags_bit8_set, arginfo_flags_bit8_set)
	ZEND_FE(flags_bit9_get, arginfo_flags_bit9_get)
	ZEND_FE(flags_bit9_set, arginfo_flags_bit9_set)
	ZEND_FE(flags_bita_get, arginfo_flags_bita_get)
	ZEND_FE(flags_bita_set, arginfo_flags_bita_set)
	ZEND_FE(flags_bitb_get, arginfo_flags_bitb_get)
	ZEND_FE(flags_bitb_set, arginfo_flags_bitb_set)
	ZEND_FE(flags_bitc_get, arginfo_flags_bitc_get)
	ZEND_FE(flags_bitc_set, arginfo_flags_bitc_set)
	ZEND_FE(flags_bitd_get, arginfo_flags_bitd_get)
	ZEND_FE(flags_bitd_set, arginfo_flags_bitd_set)
	ZEND_FE(flags_bite_get, arginfo_flags_bite_get)
	ZEND_FE(flags_bite_set, arginfo_flags_bite_set)
	ZEND_FE(flags_bitf_get, arginfo_flags_bitf_get)
	ZEND_FE(flags_bitf_set, arginfo_flags_bitf_set)
	ZEND_FE(keysegment_fieldnum_get, arginfo_keysegment_fieldnum_get)
	ZEND_FE(keysegment_fieldnum_set, arginfo_keysegment_fieldnum_set)
	ZEND_FE(keysegment_flags_get, arginfo_keysegment_flags_get)
	ZEND_FE(keysegment_flags_set, arginfo_keysegment_flags_set)
	ZEND_FE(keydef_segmentcount_get, arginfo_keydef_segmentcount_get)
	ZEND_FE(keydef_segmentcount_set, arginfo_keydef_segmentcount_set)
	ZEND_FE(keydef_keynumber_get, arginfo_keydef_keynumber_get)
	ZEND_FE(keydef_keynumber_set, arginfo_keydef_keynumber_set)
	ZEND_FE(keydef_segments_get, arginfo_keydef_segments_get)
	ZEND_FE(keydef_segments_set, arginfo_keydef_segments_set)
	ZEND_FE(keydef_segment, arginfo_keydef_segment)
	ZEND_FE_END
};
