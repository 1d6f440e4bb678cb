--TEST--
Fatal errors: type errors, NULL objects and unmatched overloads end the script with their texts
--EXTENSIONS--
quorvella
--FILE--
<?php
require __DIR__ . '/child.inc';
$cases = [
    // A member function's object.
    ['bitset_get(null, 1);', 'this pointer is NULL'],
    ['bitset_get(new_btrdate(), 1);', 'Type error in argument 1 of bitset_getBit. Expected SWIGTYPE_p_hvn__bitset'],
    ['bitset_set(new_btrtime(), 1, true);', 'Type error in argument 1 of bitset_setBit. Expected SWIGTYPE_p_hvn__bitset'],
    ['bitset_set(fopen("php://memory", "r"), 1, true);', 'Type error in argument 1 of bitset_setBit. Expected SWIGTYPE_p_hvn__bitset'],
    ['bitset_get(5, 1);', 'Type error in argument 1 of bitset_getBit. Expected SWIGTYPE_p_hvn__bitset'],
    ['bitset_get(new stdClass, 1);', 'Type error in argument 1 of bitset_getBit. Expected SWIGTYPE_p_hvn__bitset'],
    ['$o = new stdClass; $o->cPtr = new_btrdate(); bitset_get($o, 1);', 'Type error in argument 1 of bitset_getBit. Expected SWIGTYPE_p_hvn__bitset'],
    ['btrtimestamp_tostring(null);', 'this pointer is NULL'],
    ['btrtimestamp_tostring(new_btrdate());', 'Type error in argument 1 of btrTimeStamp_toString. Expected SWIGTYPE_p_hvn__btrTimeStamp'],
    ['btrdate_dd_get(new_btrdatetime());', 'Type error in argument 1 of btrDate_dd_get. Expected SWIGTYPE_p_hvn__btrDate'],
    ['btrdatetime_i64_set(new_btrdate(), 1);', 'Type error in argument 1 of btrDateTime_i64_set. Expected SWIGTYPE_p_hvn__btrDateTime'],
    ['btrtime_hh_set(null, "a");', 'this pointer is NULL'],
    // The NULL test comes before later arguments are converted.
    ['bitset_equals(null, 5);', 'this pointer is NULL'],
    // Objects taken by reference refuse PHP NULL like a wrong object.
    ['bitset_equals(new_bitset(), null);', 'Type error in argument 2 of bitset_equals. Expected SWIGTYPE_p_hvn__bitset'],
    ['bitset_contains(new_bitset(), new_btrdate());', 'Type error in argument 2 of bitset_contains. Expected SWIGTYPE_p_hvn__bitset'],
    ['bitset_contains(new_bitset(), null, false);', 'Type error in argument 2 of bitset_contains. Expected SWIGTYPE_p_hvn__bitset'],
    ['btrdatetime_time_set(new_btrdatetime(), null);', 'Type error in argument 2 of btrDateTime_time_set. Expected SWIGTYPE_p_hvn__btrTime'],
    ['btrdatetime_date_set(new_btrdatetime(), new_btrtime());', 'Type error in argument 2 of btrDateTime_date_set. Expected SWIGTYPE_p_hvn__btrDate'],
    ['btrdatetime_time_set(new_btrdatetime(), btrdatetime_date_get(new_btrdatetime()));', 'Type error in argument 2 of btrDateTime_time_set. Expected SWIGTYPE_p_hvn__btrTime'],
    // Overloads: counts no variant has, kinds no variant tests.
    ['charsetindex();', "No matching function for overloaded 'charsetIndex'"],
    ['charsetindex(1, 2);', "No matching function for overloaded 'charsetIndex'"],
    ['charsetindex(null);', "No matching function for overloaded 'charsetIndex'"],
    ['charsetindex(1.5);', "No matching function for overloaded 'charsetIndex'"],
    ['charsetindex(true);', "No matching function for overloaded 'charsetIndex'"],
    ['charsetindex([]);', "No matching function for overloaded 'charsetIndex'"],
    ['new_btrtimestamp();', "No matching function for overloaded 'new_btrTimeStamp'"],
    ['new_btrtimestamp(1.5);', "No matching function for overloaded 'new_btrTimeStamp'"],
    ['new_btrtimestamp(null);', "No matching function for overloaded 'new_btrTimeStamp'"],
    ['new_btrtimestamp(false);', "No matching function for overloaded 'new_btrTimeStamp'"],
    ['new_btrtimestamp(new_btrdate(), new_btrtime(), 1);', "No matching function for overloaded 'new_btrTimeStamp'"],
    ['new_btrtimestamp(new_btrtime(), new_btrdate());', "No matching function for overloaded 'new_btrTimeStamp'"],
    ['new_btrtimestamp(1, 2);', "No matching function for overloaded 'new_btrTimeStamp'"],
    // PHP NULL passes a variant's test, then fails the by-reference argument.
    ['new_btrtimestamp(null, new_btrtime());', 'Type error in argument 1 of new_btrTimeStamp. Expected SWIGTYPE_p_hvn__btrDate'],
    ['new_btrtimestamp(new_btrdate(), null);', 'Type error in argument 2 of new_btrTimeStamp. Expected SWIGTYPE_p_hvn__btrTime'],
    // Definitions, keys, versions, bookmarks.
    ['tabledef_size(null);', 'this pointer is NULL'],
    ['tabledef_filename(new_fielddef());', 'Type error in argument 1 of tabledef_fileName. Expected SWIGTYPE_p_hvn__tabledef'],
    ['tabledef_primarykeynum_set(new_keydef(), 1);', 'Type error in argument 1 of tabledef_primaryKeyNum_set. Expected SWIGTYPE_p_hvn__tabledef'],
    ['tabledef_flags_set(new_tabledef(), new_keysegment());', 'Type error in argument 2 of tabledef_flags_set. Expected SWIGTYPE_p_hvn__FLAGS'],
    ['tabledef_flags_set(new_tabledef(), null);', 'Type error in argument 2 of tabledef_flags_set. Expected SWIGTYPE_p_hvn__FLAGS'],
    ['tabledef_setvalidationtarget(null, true, 1);', 'this pointer is NULL'],
    ['fielddef_name(new_fielddef_t_my());', 'Type error in argument 1 of fielddef_name. Expected SWIGTYPE_p_hvn__fielddef'],
    ['fielddef_t_my_keylen_get(new_tabledef());', 'Type error in argument 1 of fielddef_t_my_keylen_get. Expected SWIGTYPE_p_hvn__fielddef_tT_64_t'],
    ['fielddef_t_my_nullvalue_set(null, 1);', 'this pointer is NULL'],
    ['fielddef_setlenbycharnum(new_fielddef_t_my(), 1);', 'Type error in argument 1 of fielddef_setLenByCharnum. Expected SWIGTYPE_p_hvn__fielddef'],
    ['fielddef_istimestamponupdate(null);', 'this pointer is NULL'],
    ['fielddef_setdefaultvalue(new_fielddef(), new stdClass);', 'Type error in argument 2 of fielddef_setDefaultValue. Expected SWIGTYPE_p_hvn__bitset'],
    ['$o = new stdClass; $o->cPtr = new_btrdate(); fielddef_setdefaultvalue(new_fielddef(), $o);', 'Type error in argument 2 of fielddef_setDefaultValue. Expected SWIGTYPE_p_hvn__bitset'],
    ['fielddef_setdefaultvalue(null, 1);', 'this pointer is NULL'],
    ['flags_bita_set(new_keysegment(), 1);', 'Type error in argument 1 of FLAGS_bitA_set. Expected SWIGTYPE_p_hvn__FLAGS'],
    ['flags_all_get(null);', 'this pointer is NULL'],
    ['keysegment_fieldnum_get(new_keydef());', 'Type error in argument 1 of keySegment_fieldNum_get. Expected SWIGTYPE_p_hvn__keySegment'],
    ['keysegment_flags_set(new_keysegment(), null);', 'Type error in argument 2 of keySegment_flags_set. Expected SWIGTYPE_p_hvn__FLAGS'],
    ['keydef_segmentcount_set(new_keysegment(), 1);', 'Type error in argument 1 of keydef_segmentCount_set. Expected SWIGTYPE_p_hvn__keydef'],
    ['keydef_segments_set(new_keydef(), null);', 'Type error in argument 2 of keydef_segments_set. Expected SWIGTYPE_p_hvn__keySegment'],
    ['keydef_segments_set(new_keydef(), new_flags());', 'Type error in argument 2 of keydef_segments_set. Expected SWIGTYPE_p_hvn__keySegment'],
    ['keydef_segments_set(null, keydef_segments_get(new_keydef()));', 'this pointer is NULL'],
    ['keydef_segment(null, 0);', 'this pointer is NULL'],
    ['bookmark_isempty(new_keydef());', 'Type error in argument 1 of BOOKMARK_isEmpty. Expected SWIGTYPE_p_BOOKMARK'],
    ['bookmark_isempty(null);', 'this pointer is NULL'],
    ['btrversion_type_get(new_btrversions());', 'Type error in argument 1 of btrVersion_type_get. Expected SWIGTYPE_p_hvn__btrVersion'],
    ['btrversions_versions_set(new_btrversions(), null);', 'Type error in argument 2 of btrVersions_versions_set. Expected SWIGTYPE_p_hvn__btrVersion'],
    ['btrversions_version(null, 0);', 'this pointer is NULL'],
    // Date texts: value forms refuse NULL; the flag must be a boolean.
    ['btrdtoa(null);', 'Type error in argument 1 of btrdtoa. Expected SWIGTYPE_p_hvn__btrDate'],
    ['btrdtoa(null, true);', 'Type error in argument 1 of btrdtoa. Expected SWIGTYPE_p_hvn__btrDate'],
    ['btrttoa(null);', 'Type error in argument 1 of btrttoa. Expected SWIGTYPE_p_hvn__btrTime'],
    ['btrstoa(null);', 'Type error in argument 1 of btrstoa. Expected SWIGTYPE_p_hvn__btrDateTime'],
    ['btrdtoa(new_btrdate(), 1);', "No matching function for overloaded 'btrdtoa'"],
    ['btrdtoa(5, 1);', "No matching function for overloaded 'btrdtoa'"],
    ['btrdtoa("20160102");', "No matching function for overloaded 'btrdtoa'"],
    ['btrdtoa();', "No matching function for overloaded 'btrdtoa'"],
    ['btrdtoa(new_btrtime());', "No matching function for overloaded 'btrdtoa'"],
    ['btrttoa(1, true);', "No matching function for overloaded 'btrttoa'"],
    ['btrttoa(1.5);', "No matching function for overloaded 'btrttoa'"],
    ['btrstoa("9000000000");', "No matching function for overloaded 'btrstoa'"],
    ['btrstoa(new_btrdate());', "No matching function for overloaded 'btrstoa'"],
    ['btrstoa(new_btrdatetime(), 1, 2);', "No matching function for overloaded 'btrstoa'"],
    // Database handles and positions.
    ['nsdatabase_connect(new_nsdatabase(), "x", 1);', "No matching function for overloaded 'nsdatabase_connect'"],
    ['nsdatabase_connect(new_nsdatabase());', "No matching function for overloaded 'nsdatabase_connect'"],
    ['nsdatabase_connect(new_bitset(), "x");', "No matching function for overloaded 'nsdatabase_connect'"],
    ['nsdatabase_connect(null, "x");', 'this pointer is NULL'],
    ['nsdatabase_disconnect(new_nsdatabase(), "x", 1);', "No matching function for overloaded 'nsdatabase_disconnect'"],
    ['nsdatabase_disconnect(new_btrdate());', "No matching function for overloaded 'nsdatabase_disconnect'"],
    ['nsdatabase_setlockwaitcount(new_bitset(), 1);', 'Type error in argument 1 of nsdatabase_setLockWaitCount. Expected SWIGTYPE_p_hvn__client__nsdatabase'],
    ['nsdatabase_stat(null);', 'this pointer is NULL'],
    ['nsdatabase_begintrn(new_binlogpos());', 'Type error in argument 1 of nsdatabase_beginTrn. Expected SWIGTYPE_p_hvn__client__nsdatabase'],
    ['binlogpos_gtid_set(new_nsdatabase(), "x");', 'Type error in argument 1 of binlogPos_gtid_set. Expected SWIGTYPE_p_hvn__client__binlogPos'],
    ['binlogpos_pos_get(null);', 'this pointer is NULL'],
    // Table handles: only table-handle classes; the dispatch of the variants
    // (PHP NULL passes the handle's test, then stops the variant).
    ['nstable_statmsg(new_nsdatabase());', 'Type error in argument 1 of nstable_statMsg. Expected SWIGTYPE_p_hvn__client__nstable'],
    ['nstable_stat(new_bookmark());', 'Type error in argument 1 of nstable_stat. Expected SWIGTYPE_p_hvn__client__nstable'],
    ['nstable_setUpdateConflictCheck(new_tabledef(), true);', 'Type error in argument 1 of nstable_setUpdateConflictCheck. Expected SWIGTYPE_p_hvn__client__nstable'],
    ['nstable_getcreatesql(null);', 'this pointer is NULL'],
    ['nstable_seekgreater(null, true);', 'this pointer is NULL'],
    ['nstable_createindex(null, 1);', "No matching function for overloaded 'nstable_createIndex'"],
    ['nstable_createindex(null, true);', 'this pointer is NULL'],
    ['nstable_createindex(new_nsdatabase());', "No matching function for overloaded 'nstable_createIndex'"],
    ['nstable_dropindex(null, "1");', "No matching function for overloaded 'nstable_dropIndex'"],
    ['nstable_commitbulkinsert(null, 1);', "No matching function for overloaded 'nstable_commitBulkInsert'"],
    ['nstable_recordcount(null, true, true, true);', "No matching function for overloaded 'nstable_recordCount'"],
    ['nstable_recordcount(null, true, 1);', "No matching function for overloaded 'nstable_recordCount'"],
    ['nstable_setownername(null, "o", "1");', "No matching function for overloaded 'nstable_setOwnerName'"],
    ['nstable_setownername(null);', "No matching function for overloaded 'nstable_setOwnerName'"],
    ['nstable_unlock(null, new_keydef());', "No matching function for overloaded 'nstable_unlock'"],
    ['nstable_seekfirst(null, "100");', "No matching function for overloaded 'nstable_seekFirst'"],
    ['nstable_seekfirst(null, 100);', 'this pointer is NULL'],
    ['nstable_stepnext(null, 1.0);', "No matching function for overloaded 'nstable_stepNext'"],
    ['nstable_seekbybookmark(null, new_bookmark(), 1, 2);', "No matching function for overloaded 'nstable_seekByBookmark'"],
    ['nstable_seekbybookmark(null, new_keydef());', "No matching function for overloaded 'nstable_seekByBookmark'"],
    ['nstable_getpercentage(null, 5);', "No matching function for overloaded 'nstable_getPercentage'"],
    ['nstable_seekbypercentage(null, "5");', "No matching function for overloaded 'nstable_seekByPercentage'"],
    // Paths need a text.
    ['nstable_getfilename(null);', 'input pointer is NULL'],
    ['nstable_getdiruri(null);', 'input pointer is NULL'],
    // Database objects.
    ['database_aclReload(new_nsdatabase());', 'Type error in argument 1 of database_aclReload. Expected SWIGTYPE_p_hvn__client__database'],
    ['database_open(new_nsdatabase(), "x");', 'Type error in argument 1 of database_open. Expected SWIGTYPE_p_hvn__client__database'],
    ['database_mode(null);', 'this pointer is NULL'],
    ['database_getbtrversion(new_database(), null);', 'Type error in argument 2 of database_getBtrVersion. Expected SWIGTYPE_p_hvn__btrVersions'],
    ['database_getbtrversion(new_database(), new_btrversion());', 'Type error in argument 2 of database_getBtrVersion. Expected SWIGTYPE_p_hvn__btrVersions'],
    ['database_close(new_database(), 1);', "No matching function for overloaded 'database_close'"],
    ['database_close(new_nsdatabase());', "No matching function for overloaded 'database_close'"],
    ['database_continuous(new_database(), 2.0);', "No matching function for overloaded 'database_continuous'"],
    ['database_continuous(new_database(), 2, 1);', "No matching function for overloaded 'database_continuous'"],
    ['database_create(new_database(), "x", "0");', "No matching function for overloaded 'database_create'"],
    ['database_create(new_database());', "No matching function for overloaded 'database_create'"],
    ['database_existstablefile(new_database(), "1");', "No matching function for overloaded 'database_existsTableFile'"],
    ['database_createtable(new_database(), null);', 'input pointer is NULL'],
    // Opening tables: a number or a name, never none.
    ['database_opentable(new_database(), null);', 'input pointer is NULL'],
    ['database_opentable(new_database(), 65535);', 'input pointer is NULL'],
    ['database_opentable(new_nsdatabase(), "items");', 'Type error in argument 1 of database_openTable. Expected SWIGTYPE_p_hvn__client__database'],
];
foreach ($cases as [$code, $message]) {
    [$rc, $out] = runChild($code . ' echo "not reached\n";');
    if ($rc !== 255 || $out !== "PHP Fatal error:  $message" && $out !== "Fatal error: $message") {
        echo "$code\n  exit $rc: $out\n";
    }
}
// Warnings are not fatal: the script goes on.
[$rc, $out] = runChild('var_dump(charsize()); echo "reached\n";');
echo $rc, "\n", $out, "\n";
echo "done\n";
?>
--EXPECT--
0
Warning: Wrong parameter count for charsize()
NULL
reached
done
