// The templates of StartFiles/: every table's fields and named indexes.
//
// Conventions kept throughout:
// - Group-scoped tables carry ACTGRPORD (the group's number, a Double), and every index
//   whose name begins with "ORD" starts with it, so a window shows one group by a range
//   on the index's first key.
// - Widths not fixed by the screens follow one scale: codes 10-20, person and payer
//   names 60-80, address lines 60, phone and fax 20, file paths and links 255.
// - A template whose kinds do not list "adm" has no memo field.
// - No bookkeeping fields here: the storage layer adds its own row id and row version.

#include "core/storage/catalogue.h"

namespace qvr {

using T = FieldType;

// ---------------------------------------------------------------------------
// Account groups and accounts

static constexpr FieldDef kAccountGroupsFields[] = {
    {"ACTGRPNAME", T::Text, 60},
    {"ACTGRPDESC", T::Text, 60},
    {"ACTGRPORD", T::Double},
    {"ACTGRPDFLT", T::Logical},
    {"DEFPROVIDE", T::Logical},
    {"DEFLETTER", T::Logical},
    {"NAME", T::Text, 60},
    {"ADDRESS1", T::Text, 60},
    {"ADDRESS2", T::Text, 60},
    {"ADDRESS3", T::Text, 60},
    {"CITY", T::Text, 40},
    {"STATE", T::Text, 20},
    {"ZIP", T::Text, 10},
    {"NUMBER", T::Text, 25},
    {"PHONE", T::Text, 15},
    {"FAX", T::Text, 15},
    {"MARGINT", T::Double},
    {"MARGINR", T::Double},
    {"MARGINL", T::Double},
    {"MARGINB", T::Double},
    {"HEADER", T::Memo},
    {"FOOTER", T::Memo},
};
// Names and numbers are unique by the rules of New; the indexes also stop two
// workstations creating the same group at the same moment.
static constexpr IndexDef kAccountGroupsIndexes[] = {
    {"ACTGRPNAME", "ACTGRPNAME", false, true},
    {"ACTGRPORD", "ACTGRPORD", false, true},
};

static constexpr FieldDef kAccountsFields[] = {
    {"ACTGRPORD", T::Double},
    {"ACTNUMBER", T::Text, 80},
    {"PATNAME", T::Text, 60},
    {"PATADDRESS", T::Memo},
    {"PATPHONE", T::Text, 15},
    {"PATSSN", T::Text, 15},
    {"TOTALCHGS", T::Money},
    {"TOTALADJ", T::Money},
    {"TOTALPAID", T::Money},
    {"TOTALPATIENT", T::Money},
    {"ADMITDATE", T::Date},
    {"DISCGDATE", T::Date},
    {"PROCCODE", T::Text, 50},
    {"DISCGDIAG", T::Text, 50},
    {"ATTENDPHY", T::Text, 60},
    {"POLICY1", T::Text, 80},
    {"POLICY2", T::Text, 80},
    {"POLICY3", T::Text, 80},
    {"POLICY1CAR", T::Text, 80},
    {"POLICY2CAR", T::Text, 80},
    {"POLICY3CAR", T::Text, 80},
    {"POLICY1ADD", T::Memo},
    {"POLICY2ADD", T::Memo},
    {"POLICY3ADD", T::Memo},
    {"POLICY1PH", T::Text, 15},
    {"POLICY2PH", T::Text, 15},
    {"POLICY3PH", T::Text, 15},
    {"POLICY1FAX", T::Text, 15},
    {"POLICY2FAX", T::Text, 15},
    {"POLICY3FAX", T::Text, 15},
    {"POLICY1DAT", T::Date},
    {"POLICY2DAT", T::Date},
    {"POLICY3DAT", T::Date},
    {"POLICY1EFF", T::Date},
    {"POLICY2EFF", T::Date},
    {"POLICY3EFF", T::Date},
    {"POLICY1EMP", T::Text, 60},
    {"POLICY2EMP", T::Text, 60},
    {"POLICY3EMP", T::Text, 60},
    {"POLICY1INSURED", T::Text, 80},
    {"POLICY2INSURED", T::Text, 80},
    {"POLICY3INSURED", T::Text, 80},
    {"MISC1", T::Text, 20},
    {"MISC2", T::Text, 20},
    {"MISC3", T::Text, 50},
    {"MISCNUM1", T::Money},
    {"MISCNUM2", T::Double},
    {"MISCDATE", T::Date},
    {"MISCBOOL", T::Logical},
    {"EXPORTED", T::Logical},
    {"FUDATE", T::Date},
    {"STATTYPE", T::Integer},
    {"STATNOTE", T::Memo},
    {"USER", T::Text, 3},
    {"DENIALTYPE", T::Integer},
    {"PRIORITY", T::Integer},
    {"PLACEDATE", T::Date},
    {"ACTIVE", T::Logical},
    {"CLAIMNUMBER", T::Text, 50},
    {"CLAIMMEMO", T::Memo},
    {"CLP02STATUS", T::Text, 2},
};
// ORDACTNUMBER and ORDCLAIMNUMBER link the detail tables, so they compare exactly:
// a case-blind key would show one account's letters under another's number.
// Patient names are searched by typed capitals, so that index ignores case.
// The single-field indexes serve the batch work copies (ACTNUMBER) and the report,
// which reads all groups at once in the order of its sort field.
static constexpr IndexDef kAccountsIndexes[] = {
    {"ORDACTNUMBER", "ACTGRPORD;ACTNUMBER"},
    {"ORDPATNAME", "ACTGRPORD;PATNAME", true},
    {"ORDTOTALCHGS", "ACTGRPORD;TOTALCHGS"},
    {"ORDDISCGDATE", "ACTGRPORD;DISCGDATE"},
    {"ORDPOLICY1CAR", "ACTGRPORD;POLICY1CAR"},
    {"ORDFUDATE", "ACTGRPORD;FUDATE"},
    {"ORDUSER", "ACTGRPORD;USER"},
    {"ORDSTATTYPE", "ACTGRPORD;STATTYPE"},
    {"ORDCLAIMNUMBER", "ACTGRPORD;CLAIMNUMBER"},
    {"ORDPATSSN", "ACTGRPORD;PATSSN"},
    {"ORDDENIALTYPE", "ACTGRPORD;DENIALTYPE"},
    // Counts "Active Accounts" from the index alone, and finds them when few are active.
    {"ORDACTIVE", "ACTGRPORD;ACTIVE"},
    // "Your Accounts" in any sort order from this index alone: a clerk's accounts are
    // found, counted and sorted without reading a row, however many the group holds.
    {"USERVIEW", "ACTGRPORD;USER;ACTNUMBER;PATNAME;TOTALCHGS;DISCGDATE;POLICY1CAR;FUDATE;STATTYPE;CLAIMNUMBER;PATSSN"},
    // The denial dashboard's figures from the index alone: its grouped scan reads no row.
    {"DENIALVIEW", "ACTGRPORD;POLICY1CAR;DENIALTYPE;DISCGDATE;MISCDATE;TOTALCHGS;MISCNUM1"},
    {"ACTNUMBER", "ACTNUMBER"},
    {"PATNAME", "PATNAME", true},
    {"FUDATE", "FUDATE"},
    {"POLICY1CAR", "POLICY1CAR"},
    {"TOTALCHGS", "TOTALCHGS"},
    {"DISCGDATE", "DISCGDATE"},
    {"STATTYPE", "STATTYPE"},
    {"USER", "USER"},
    {"PRIORITY", "PRIORITY"},
    {"DENIALTYPE", "DENIALTYPE"},
    {"CLP02STATUS", "CLP02STATUS"},
};

// ---------------------------------------------------------------------------
// Account detail tables (rows per group and account)

static constexpr FieldDef kLettersFields[] = {
    {"ACTGRPORD", T::Double},
    {"ACTNUMBER", T::Text, 80},
    {"DESC", T::Text, 50},
    {"CATIDENT", T::Text, 20},
    {"SUBIDENT", T::Text, 20},
    {"LETTERNAME", T::Text, 80},
    {"DATECREATE", T::Date},
    {"DATEFPRINT", T::Date},
    {"DATELPRINT", T::Date},
    {"LETTER", T::Memo},
};
static constexpr IndexDef kLettersIndexes[] = {
    {"ORDACTNUMBER", "ACTGRPORD;ACTNUMBER"},
};

static constexpr FieldDef kNotesFields[] = {
    {"ACTGRPORD", T::Double},
    {"ACTNUMBER", T::Text, 80},
    {"DATE", T::Date},
    {"NOTEDESC", T::Text, 50},
    {"NOTE", T::Memo},
    {"EXPORTED", T::Logical},
};
static constexpr IndexDef kNotesIndexes[] = {
    {"ORDACTNUMBER", "ACTGRPORD;ACTNUMBER"},
};

static constexpr FieldDef kLinksFields[] = {
    {"ACTGRPORD", T::Double},
    {"ACTNUMBER", T::Text, 80},
    {"DESC", T::Text, 50},
    {"LINK", T::Text, 255}, // a browsed path is kept whole
    {"DATEADD", T::Date},
    {"ADDEDBY", T::Text, 3},
};
static constexpr IndexDef kLinksIndexes[] = {
    {"ORDACTNUMBER", "ACTGRPORD;ACTNUMBER"},
};

// The text widths match the limits the configuration screen names for the labels:
// short 20, string 50, long 100 characters.
static constexpr FieldDef kFieldsFields[] = {
    {"ACTGRPORD", T::Double},
    {"ACTNUMBER", T::Text, 80},
    {"SHORT1", T::Text, 20},
    {"SHORT2", T::Text, 20},
    {"SHORT3", T::Text, 20},
    {"SHORT4", T::Text, 20},
    {"SHORT5", T::Text, 20},
    {"STRING1", T::Text, 50},
    {"STRING2", T::Text, 50},
    {"STRING3", T::Text, 50},
    {"STRING4", T::Text, 50},
    {"STRING5", T::Text, 50},
    {"LONG1", T::Text, 100},
    {"LONG2", T::Text, 100},
    {"LONG3", T::Text, 100},
    {"BOOL1", T::Logical},
    {"BOOL2", T::Logical},
    {"BOOL3", T::Logical},
    {"BOOL4", T::Logical},
    {"BOOL5", T::Logical},
    {"NUM1", T::Double},
    {"NUM2", T::Double},
    {"NUM3", T::Double},
    {"NUM4", T::Double},
    {"NUM5", T::Double},
};
static constexpr IndexDef kFieldsIndexes[] = {
    {"ORDACTNUMBER", "ACTGRPORD;ACTNUMBER"},
    {"ACTNUMBER", "ACTNUMBER"},
};

// ---------------------------------------------------------------------------
// Remittance (835) detail, linked to accounts by group and claim number

// One row per CAS segment: group code, then six adjustments of reason, amount, quantity.
static constexpr FieldDef kAdjClaimFields[] = {
    {"ACTGRPORD", T::Double},
    {"CLAIMNUMBER", T::Text, 60},
    {"CAS01", T::Text, 2},
    {"CAS02", T::Text, 5},
    {"CAS03", T::Money},
    {"CAS04", T::Text, 15},
    {"CAS05", T::Text, 5},
    {"CAS06", T::Money},
    {"CAS07", T::Text, 15},
    {"CAS08", T::Text, 5},
    {"CAS09", T::Money},
    {"CAS10", T::Text, 15},
    {"CAS11", T::Text, 5},
    {"CAS12", T::Money},
    {"CAS13", T::Text, 15},
    {"CAS14", T::Text, 5},
    {"CAS15", T::Money},
    {"CAS16", T::Text, 15},
    {"CAS17", T::Text, 5},
    {"CAS18", T::Money},
    {"CAS19", T::Text, 15},
};
static constexpr IndexDef kAdjClaimIndexes[] = {
    {"ORDCLAIMNUMBER", "ACTGRPORD;CLAIMNUMBER"},
};

// The claim-level fields, then the service line they belong to.
static constexpr FieldDef kAdjSvcFields[] = {
    {"ACTGRPORD", T::Double},
    {"CLAIMNUMBER", T::Text, 60},
    {"CAS01", T::Text, 2},
    {"CAS02", T::Text, 5},
    {"CAS03", T::Money},
    {"CAS04", T::Text, 15},
    {"CAS05", T::Text, 5},
    {"CAS06", T::Money},
    {"CAS07", T::Text, 15},
    {"CAS08", T::Text, 5},
    {"CAS09", T::Money},
    {"CAS10", T::Text, 15},
    {"CAS11", T::Text, 5},
    {"CAS12", T::Money},
    {"CAS13", T::Text, 15},
    {"CAS14", T::Text, 5},
    {"CAS15", T::Money},
    {"CAS16", T::Text, 15},
    {"CAS17", T::Text, 5},
    {"CAS18", T::Money},
    {"CAS19", T::Text, 15},
    {"SVCNUMBER", T::Text, 10},
    {"STRING1", T::Text, 50},
    {"STRING2", T::Text, 50},
    {"STRING3", T::Text, 50},
    {"STRING4", T::Text, 50},
    {"STRING5", T::Text, 50},
};
static constexpr IndexDef kAdjSvcIndexes[] = {
    {"ORDCLAIMNUMBER", "ACTGRPORD;CLAIMNUMBER"},
    {"ORDCLAIMSERVICE", "ACTGRPORD;CLAIMNUMBER;SVCNUMBER"},
};

// Unit counts stay text as the file wrote them (they may carry decimals or be blank);
// the line amounts are money so that they sum exactly.
static constexpr FieldDef kServicesFields[] = {
    {"ACTGRPORD", T::Double},
    {"CLAIMNUMBER", T::Text, 60},
    {"SVCIDQUALIFIER", T::Text, 2},
    {"PROCCODE", T::Text, 48},
    {"MOD1", T::Text, 2},
    {"MOD2", T::Text, 2},
    {"MOD3", T::Text, 2},
    {"MOD4", T::Text, 2},
    {"PROCCODEDESC", T::Text, 80},
    {"LINECHGAMT", T::Money},
    {"LINEPAYAMT", T::Money},
    {"NUBCCODE", T::Text, 48},
    {"UNITOFSVCPAID", T::Text, 15},
    {"ORGSVCIDQUALIFIER", T::Text, 2},
    {"ORGPROCCODE", T::Text, 48},
    {"ORGMOD1", T::Text, 2},
    {"ORGMOD2", T::Text, 2},
    {"ORGMOD3", T::Text, 2},
    {"ORGMOD4", T::Text, 2},
    {"ORGPROCCODEDESC", T::Text, 80},
    {"ORGUNITOFSVC", T::Text, 15},
    {"DATESVCSTART", T::Date},
    {"DATESVCEND", T::Date},
    {"DATESVC", T::Date},
    {"MEMO", T::Memo},
    {"SVCNUMBER", T::Text, 10},
};
static constexpr IndexDef kServicesIndexes[] = {
    {"ORDCLAIMNUMBER", "ACTGRPORD;CLAIMNUMBER"},
};

// ---------------------------------------------------------------------------
// Audit trail

static constexpr FieldDef kPatientTrackingFields[] = {
    {"TRUSER", T::Text, 3},
    {"TRDATE", T::Date},
    {"TRACCOUNT", T::Text, 80},
    {"TRDESC", T::Text, 50},
    {"TRDESCL", T::Memo},
    {"TRACTGROUP", T::Text, 80},
};
static constexpr IndexDef kPatientTrackingIndexes[] = {
    {"TRUSER", "TRUSER"},
};

// ---------------------------------------------------------------------------
// Reference lists

// CARRIER is unique only by the rule of the Payers window, which may knowingly make a
// second payer with an existing ID; the index must not refuse it.
static constexpr FieldDef kCarriersFields[] = {
    {"CARRIER", T::Text, 80},
    {"NAME", T::Text, 60},
    {"GROUPID", T::Integer},
    {"ADDRESS", T::Memo},
    {"MISC5", T::Text, 60},
    {"PHONE", T::Text, 20},
    {"FAX", T::Text, 20},
    {"MISC1", T::Text, 80},
    {"MISC2", T::Text, 60},
};
static constexpr IndexDef kCarriersIndexes[] = {
    {"CARRIER", "CARRIER"},
    {"NAME", "NAME", true},
    {"GROUPID", "GROUPID"},
};

static constexpr FieldDef kPayerGroupsFields[] = {
    {"GROUPNO", T::Integer},
    {"GROUPDESC", T::Text, 50},
};
static constexpr IndexDef kPayerGroupsIndexes[] = {
    {"GROUPNO", "GROUPNO", false, true},
};

static constexpr FieldDef kDenialTypesFields[] = {
    {"DENIALNO", T::Integer},
    {"DENIALDESC", T::Text, 50},
};
static constexpr IndexDef kDenialTypesIndexes[] = {
    {"DENIALNO", "DENIALNO", false, true},
};

static constexpr FieldDef kStatTypeFields[] = {
    {"STATTYPE1", T::Text, 40},  {"STATTYPE2", T::Text, 40},  {"STATTYPE3", T::Text, 40},
    {"STATTYPE4", T::Text, 40},  {"STATTYPE5", T::Text, 40},  {"STATTYPE6", T::Text, 40},
    {"STATTYPE7", T::Text, 40},  {"STATTYPE8", T::Text, 40},  {"STATTYPE9", T::Text, 40},
    {"STATTYPE10", T::Text, 40}, {"STATTYPE11", T::Text, 40}, {"STATTYPE12", T::Text, 40},
    {"STATTYPE13", T::Text, 40}, {"STATTYPE14", T::Text, 40}, {"STATTYPE15", T::Text, 40},
    {"STATTYPE16", T::Text, 40}, {"STATTYPE17", T::Text, 40}, {"STATTYPE18", T::Text, 40},
    {"STATTYPE19", T::Text, 40}, {"STATTYPE20", T::Text, 40},
};

static constexpr FieldDef kPLevelsFields[] = {
    {"LEVEL1", T::Text, 40},  {"LEVEL2", T::Text, 40},  {"LEVEL3", T::Text, 40},
    {"LEVEL4", T::Text, 40},  {"LEVEL5", T::Text, 40},  {"LEVEL6", T::Text, 40},
    {"LEVEL7", T::Text, 40},  {"LEVEL8", T::Text, 40},  {"LEVEL9", T::Text, 40},
    {"LEVEL10", T::Text, 40}, {"LEVEL11", T::Text, 40}, {"LEVEL12", T::Text, 40},
    {"LEVEL13", T::Text, 40}, {"LEVEL14", T::Text, 40}, {"LEVEL15", T::Text, 40},
    {"LEVEL16", T::Text, 40}, {"LEVEL17", T::Text, 40}, {"LEVEL18", T::Text, 40},
    {"LEVEL19", T::Text, 40}, {"LEVEL20", T::Text, 40},
};

static constexpr FieldDef kAgenciesFields[] = {
    {"AGENCY", T::Text, 100},
    {"INFO", T::Memo},
};
static constexpr IndexDef kAgenciesIndexes[] = {
    {"AGENCY", "AGENCY"},
};

// ---------------------------------------------------------------------------
// Configuration, label queue

// The user-field labels are all 60 wide: the screen allows 60 (40 for the fifth of each
// kind), and a single width keeps the label columns interchangeable.
static constexpr FieldDef kConfigFields[] = {
    {"NAME", T::Text, 60},
    {"ADDRESS1", T::Text, 60},
    {"ADDRESS2", T::Text, 60},
    {"ADDRESS3", T::Text, 60},
    {"CITY", T::Text, 40},
    {"STATE", T::Text, 20},
    {"ZIP", T::Text, 10},
    {"NUMBER", T::Text, 25},
    {"PHONE", T::Text, 15},
    {"FAX", T::Text, 15},
    {"MARGINT", T::Double},
    {"MARGINL", T::Double},
    {"MARGINR", T::Double},
    {"MARGINB", T::Double},
    {"HEADER", T::Memo},
    {"FOOTER", T::Memo},
    {"STRING1", T::Text, 60},
    {"STRING2", T::Text, 60},
    {"STRING3", T::Text, 60},
    {"STRING4", T::Text, 60},
    {"STRING5", T::Text, 60},
    {"LONG1", T::Text, 60},
    {"LONG2", T::Text, 60},
    {"LONG3", T::Text, 60},
    {"BOOL1", T::Text, 60},
    {"BOOL2", T::Text, 60},
    {"BOOL3", T::Text, 60},
    {"BOOL4", T::Text, 60},
    {"BOOL5", T::Text, 60},
    {"NUM1", T::Text, 60},
    {"NUM2", T::Text, 60},
    {"NUM3", T::Text, 60},
    {"NUM4", T::Text, 60},
    {"NUM5", T::Text, 60},
    {"SHORT1", T::Text, 60},
    {"SHORT2", T::Text, 60},
    {"SHORT3", T::Text, 60},
    {"SHORT4", T::Text, 60},
    {"SHORT5", T::Text, 60},
};

static constexpr FieldDef kLabelsFields[] = {
    {"CONTACT", T::Text, 80},
    {"NAME", T::Text, 80},
    {"ADDRESS", T::Memo},
    {"MISC1", T::Text, 20},
    {"MISC2", T::Text, 50},
    {"MISC3", T::Text, 80},
    {"MISC4", T::Logical},
    {"MISC5", T::Double},
    {"INCLUDE", T::Logical},
};

// ---------------------------------------------------------------------------
// Users, menu security, sessions, maintenance lock

// EMPPASS holds a salted hash with its parameters; 255 leaves room for any encoded form
// so that cutting to width can never damage a stored hash.
static constexpr FieldDef kUsersFields[] = {
    {"EMPMSNUM", T::Text, 3},
    {"EMPNAME", T::Text, 80},
    {"EMPLEVEL", T::Integer},
    {"EMPLOC", T::Text, 80},
    {"EMPPHONE", T::Text, 20},
    {"EMPEXT", T::Text, 10},
    {"EMPFAX", T::Text, 20},
    {"EMPPASS", T::Text, 255},
    {"EMPEMAIL", T::Text, 80},
    {"EMPLOGINS", T::Integer},
};
static constexpr IndexDef kUsersIndexes[] = {
    {"EMPMSNUM", "EMPMSNUM", false, true},
    {"EMPNAME", "EMPNAME", true},
};

// Rows are looked up by the security number written as text.
static constexpr FieldDef kMenuFields[] = {
    {"MENU_KEY", T::Text, 10},
    {"MENU_DESC", T::Text, 60},
    {"MENU_ACCES", T::Integer},
};
static constexpr IndexDef kMenuIndexes[] = {
    {"KEY", "MENU_KEY", false, true},
};

// Several sessions may run as "000" at once, so USERNO is not unique. SESSION names the
// session's liveness lock file (InUse/<SESSION>.lck): the row is live while that lock is held.
static constexpr FieldDef kInUseFields[] = {
    {"USERNO", T::Text, 3},
    {"LOGGEDIN", T::Logical},
    {"SESSION", T::Text, 40},
};
static constexpr IndexDef kInUseIndexes[] = {
    {"USERNO", "USERNO"},
};

// Only the lock on the file matters; the table needs some column to exist at all.
static constexpr FieldDef kDBLockedFields[] = {
    {"LOCKED", T::Logical},
};

// ---------------------------------------------------------------------------
// Letter library and print forms

static constexpr FieldDef kCategoriesFields[] = {
    {"CATIDENT", T::Text, 20},
    {"CATDESC", T::Text, 80},
    {"STATES", T::Text, 100},
    {"DEFAULT", T::Logical},
};
static constexpr IndexDef kCategoriesIndexes[] = {
    {"CATIDENT", "CATIDENT"},
    {"CATDESC", "CATDESC"},
};

static constexpr FieldDef kSubCategoriesFields[] = {
    {"CATIDENT", T::Text, 20},
    {"SUBIDENT", T::Text, 20},
    {"SUBCATDESC", T::Text, 80},
    {"STATES", T::Text, 100},
    {"DEFAULT", T::Logical},
};
static constexpr IndexDef kSubCategoriesIndexes[] = {
    {"CATIDENT", "CATIDENT"},
    {"SUBIDENT", "SUBIDENT"},
    {"SUBCATDESC", "SUBCATDESC"},
    {"CATSUBCAT", "CATIDENT;SUBIDENT"},
};

// DATECHANGED is text on purpose: the release merge compares it as text.
// LETTERID is unique by rule only; a release may re-file a system letter under a new
// name, and the merge must not fail on that.
static constexpr FieldDef kMasterLettersFields[] = {
    {"CATIDENT", T::Text, 20},
    {"SUBIDENT", T::Text, 20},
    {"LETTERNAME", T::Text, 80},
    {"LETTER", T::Memo},
    {"DEFAULT", T::Logical},
    {"MISCSTR1", T::Text, 50},
    {"MISCSTR2", T::Text, 50},
    {"LETTERID", T::Integer},
    {"DATECHANGED", T::Text, 20},
    {"LETTERTYPE", T::Text, 10},
    {"MISCNUM1", T::Double},
    {"MISCNUM2", T::Double},
    {"LINK", T::Text, 255},
};
static constexpr IndexDef kMasterLettersIndexes[] = {
    {"SUBIDENT", "SUBIDENT"},
    {"LETTERNAME", "LETTERNAME"},
    {"LETTERID", "LETTERID"},
    {"CATSUBLET", "CATIDENT;SUBIDENT;LETTERNAME"},
};

static constexpr FieldDef kMasterFormsFields[] = {
    {"FORMNAME", T::Text, 80},
    {"FORMDESC", T::Text, 80},
    {"DEFAULT", T::Logical},
    {"FORM", T::Memo},
};
static constexpr IndexDef kMasterFormsIndexes[] = {
    {"FORMNAME", "FORMNAME"},
};

// ---------------------------------------------------------------------------
// Report definitions

static constexpr FieldDef kReportsFields[] = {
    {"RP_UNIQUE", T::AutoInc},
    {"RP_NAME", T::Text, 100},
    {"RP_TYPE", T::Text, 1},
    {"RP_ACTGROUPS", T::Memo},
    {"RP_SUBTITLE", T::Text, 80},
    {"RP_PRINTRDT", T::Logical},
    {"RP_ORIENTATION", T::Integer},
    {"RP_COPIES", T::Integer},
    {"RP_LMARG", T::Double},
    {"RP_RMARG", T::Double},
    {"RP_TMARG", T::Double},
    {"RP_BMARG", T::Double},
    {"RP_FONTSIZE", T::Integer},
    {"RP_FONTNAME", T::Text, 80},
    {"RP_SORTBY", T::Text, 50},
    {"RP_SUMMARY", T::Logical},
    {"RP_SUBTOTAL", T::Logical},
    {"RP_COLUMNS", T::Memo},
    {"RP_ACTIVEONLY", T::Logical},
    {"RP_USERTYPE", T::Integer},
    {"RP_USER", T::Text, 10},
    {"RP_CARRIERTYPE", T::Integer},
    {"RP_CARRIER", T::Text, 100},
    {"RP_STATTYPES", T::Text, 100},
    {"RP_DTYPETYPE", T::Integer},
    {"RP_DTYPE", T::Integer},
    {"RP_PLEVELTYPE", T::Integer},
    {"RP_PLEVEL", T::Integer},
    {"RP_FUPDATE1", T::Date},
    {"RP_FUPDATE2", T::Date},
    {"RP_TREATDATE1", T::Date},
    {"RP_TREATDATE2", T::Date},
    {"RP_BAL1", T::Money},
    {"RP_BAL2", T::Money},
    {"RP_PAYERGROUP", T::Text, 100},
    {"RP_FILTERED", T::Logical},
    {"RP_FILTER", T::Memo},
    {"RP_NOTEDATE1", T::Date},
    {"RP_NOTEDATE2", T::Date},
    {"RP_NOTEDATETYPE", T::Integer},
    {"RP_FUPDATETYPE", T::Integer},
    {"RP_TREATDATETYPE", T::Integer},
    {"MISC1", T::Text, 50},
    {"MISC2", T::Integer},
    {"MISC3", T::Money},
    {"MISC4", T::Logical},
    {"MISC5", T::Date},
    {"RP_ACTGROUPSTYPE", T::Integer},
};
static constexpr IndexDef kReportsIndexes[] = {
    {"RP_UNIQUE", "RP_UNIQUE", false, true},
    {"RP_NAME", "RP_NAME"},
    {"TYPENAME", "RP_TYPE;RP_NAME"},
};

// ---------------------------------------------------------------------------
// Release notices, staff notes

// NOTICENO is not unique: a merge whose starting number is not found appends rows the
// live table may already hold, and that must not abort the start.
static constexpr FieldDef kNoticesFields[] = {
    {"NOTICENO", T::Integer},
    {"DATE", T::Date},
    {"NOTICE", T::Memo},
};
static constexpr IndexDef kNoticesIndexes[] = {
    {"NOTICENO", "NOTICENO"},
    {"DATEDESC", "-DATE"},
};

static constexpr FieldDef kUserNotesFields[] = {
    {"NOTENO", T::AutoInc},
    {"DATE", T::Date},
    {"NOTEDESC", T::Text, 80},
    {"SENDER", T::Text, 3},
    {"ACTGROUP", T::Text, 60},
    {"PATIENTNO", T::Text, 80},
    {"READ", T::Logical},
    {"NOTE", T::Memo},
};
static constexpr IndexDef kUserNotesIndexes[] = {
    {"NOTENO", "NOTENO", false, true},
};

// ---------------------------------------------------------------------------
// 835 import log and code lists

// File names are compared without case, as everywhere in the data folder.
static constexpr FieldDef kTransImportFields[] = {
    {"FILENAME", T::Text, 255},
    {"DATEIMPORTED", T::Date},
    {"DATEPRODUCTION", T::Date},
    {"PAYERNAME", T::Text, 60},
    {"USER", T::Text, 3},
    {"DETAILMEMO", T::Memo},
};
static constexpr IndexDef kTransImportIndexes[] = {
    {"FILENAME", "FILENAME", true},
};

// STATUS carries the code's standing in the published list ("active", or when and why
// it was deactivated), so an office can tell a retired code from a current one.
// The code lists have no memo file, so long remark texts live in a wide text field.
static constexpr FieldDef kAnsiCLP02Fields[] = {
    {"CODE", T::Text, 10},
    {"DESC", T::Text, 255},
    {"STATUS", T::Text, 60},
};
static constexpr FieldDef kAnsiCAS02Fields[] = {
    {"Code", T::Text, 10},
    {"Desc", T::Text, 255},
    {"DenialType", T::Integer},
    {"STATUS", T::Text, 60},
};
static constexpr FieldDef kAnsiLQ02Fields[] = {
    {"CODE", T::Text, 10},
    {"REMARK", T::Text, 1024},
    {"STATUS", T::Text, 60},
};
static constexpr IndexDef kAnsiCLP02Indexes[] = {
    {"CODE", "CODE"},
};
static constexpr IndexDef kAnsiCAS02Indexes[] = {
    {"CODE", "Code"},
};
static constexpr IndexDef kAnsiLQ02Indexes[] = {
    {"CODE", "CODE"},
};

static constexpr std::span<const IndexDef> kNoIndexes{};

static const TableDef kTables[] = {
    {"AccountGroups", "AccountGroups.adt", "adt, adi, adm", kAccountGroupsFields, kAccountGroupsIndexes},
    {"Accounts", "Accounts.ADT", "adt, adi, adm", kAccountsFields, kAccountsIndexes},
    {"Letters", "Letters.ADT", "adt, adi, adm", kLettersFields, kLettersIndexes},
    {"Notes", "Notes.ADT", "adt, adi, adm", kNotesFields, kNotesIndexes},
    {"Links", "Links.ADT", "adt, adi", kLinksFields, kLinksIndexes},
    {"Fields", "Fields.ADT", "adt, adi", kFieldsFields, kFieldsIndexes},
    {"AdjClaim", "AdjClaim.ADT", "adt, adi", kAdjClaimFields, kAdjClaimIndexes},
    {"AdjSvc", "AdjSvc.ADT", "adt, adi", kAdjSvcFields, kAdjSvcIndexes},
    {"Services", "Services.ADT", "adt, adi, adm", kServicesFields, kServicesIndexes},
    {"PatientTracking", "PatientTracking.adt", "adt, adi, adm", kPatientTrackingFields, kPatientTrackingIndexes},
    {"Carriers", "Carriers.adt", "adt, adi, adm", kCarriersFields, kCarriersIndexes},
    {"PayerGroups", "PayerGroups.ADT", "adt, adi", kPayerGroupsFields, kPayerGroupsIndexes},
    {"DenialTypes", "DenialTypes.adt", "adt, adi", kDenialTypesFields, kDenialTypesIndexes},
    {"StatType", "stattype.adt", "adt", kStatTypeFields, kNoIndexes},
    {"PLevels", "plevels.adt", "adt", kPLevelsFields, kNoIndexes},
    {"Agencies", "Agencies.adt", "adt, adi, adm", kAgenciesFields, kAgenciesIndexes},
    {"Config", "config.adt", "adt, adm", kConfigFields, kNoIndexes},
    {"Labels", "labels.adt", "adt, adm", kLabelsFields, kNoIndexes},
    {"Menu", "Menu.adt", "adt, adi", kMenuFields, kMenuIndexes},
    {"Users", "users.adt", "adt, adi", kUsersFields, kUsersIndexes},
    {"InUse", "InUse.adt", "adt, adi", kInUseFields, kInUseIndexes},
    {"DBLocked", "DBLocked.adt", "adt", kDBLockedFields, kNoIndexes},
    {"Categories", "Categories.adt", "adt, adi", kCategoriesFields, kCategoriesIndexes},
    {"SubCategories", "SubCategories.adt", "adt, adi", kSubCategoriesFields, kSubCategoriesIndexes},
    {"MasterLetters", "MasterLetters.adt", "adt, adi, adm", kMasterLettersFields, kMasterLettersIndexes},
    {"MasterForms", "MasterForms.adt", "adt, adi, adm", kMasterFormsFields, kMasterFormsIndexes},
    {"Reports", "Reports.adt", "adt, adi, adm", kReportsFields, kReportsIndexes},
    {"Notices", "Notices.adt", "adt, adi, adm", kNoticesFields, kNoticesIndexes},
    {"TransImport", "TransImport.adt", "adt, adm, adi", kTransImportFields, kTransImportIndexes},
    {"AnsiCLP02", "AnsiCLP02.adt", "adt, adi", kAnsiCLP02Fields, kAnsiCLP02Indexes},
    {"AnsiCAS02", "AnsiCAS02.adt", "adt, adi", kAnsiCAS02Fields, kAnsiCAS02Indexes},
    {"AnsiLQ02", "AnsiLQ02.adt", "adt, adi", kAnsiLQ02Fields, kAnsiLQ02Indexes},
    // Lives at Users/<UserNo>Notes.adt, one file per user.
    {"UserNotes", "", "adt, adi, adm", kUserNotesFields, kUserNotesIndexes},
};

std::span<const TableDef> catalogue()
{
    return kTables;
}

} // namespace qvr
