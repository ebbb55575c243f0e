/*
 * Describes the central database as plain data: its tables, their column names, types and widths,
 * primary keys and indexes. central() is the only function here visible to other code; on its
 * first call it joins the lists returned by four group functions into one Database, and every
 * later call returns that same object. The group functions build each table through makeTable,
 * with column helpers such as text, flag and real taken from the schema header. Nothing here runs
 * SQL or opens a connection. Tables keep the order of their groups, and within a group the order
 * in which they are written.
 */
#include "foundation/schema/Schema.h"

namespace ravo::schema {

namespace {

// The two defaults allow a table with columns alone, as sstmct is, or with a key and no index.
// Arguments are positional, so a table with indexes but no key has to pass an empty {} in third
// place, as sagift and msg do. No names are checked here: every name in a key or an index must be
// spelled exactly like one of the columns of the same table. The order of names inside a key or an
// index matters too, because a lookup can use it efficiently only from its first column onwards.
Table makeTable(const QString &name, QList<Column> columns, QStringList primaryKey = {},
                QList<Index> indexes = {})
{
    // These initialisers are matched to Table by position: name, columns, key, indexes. The three
    // lists were received by value, so moving them passes their contents on without a copy and
    // leaves no caller's list changed. The parameters must not be read after this line, since they
    // have been moved from.
    return Table{name, std::move(columns), std::move(primaryKey), std::move(indexes)};
}

// ctrl_code1 .. ctrl_code<last>, one flag each.
QList<Column> ctrlCodes(int first, int last)
{
    // Both bounds are inclusive and the flags come out in ascending order: ctrlCodes(1, 10) yields
    // ten columns, ctrl_code1 to ctrl_code10. If first is greater than last the loop does not run
    // and the result is an empty list, which adds nothing when joined to other columns. fctycomp
    // places the result between create_date and same_addr_yn, so this order becomes part of that
    // table's column order.
    QList<Column> out;
    // The number is written without padding, so the first name is ctrl_code1 and not ctrl_code01;
    // statements that name these columns must use the same form. Every column made here is a flag.
    // That is why the helper does not suit imprice_sup, where ctrl_code2 is one character of text
    // between two flags, or apdet1_t, where ctrl_code1 is the text column.
    for (int i = first; i <= last; ++i)
        out << flag(QStringLiteral("ctrl_code%1").arg(i));
    return out;
}

// The address-book row shared by the central backup table and the staging table.
QList<Column> addressBookColumns()
{
    // comlist and outlisttmp both take their columns from here, so a change to a name, width or
    // position reaches both at once and rows can still be copied from one to the other column for
    // column. Only their constraints differ: comlist is keyed on issuer and receiver, while
    // outlisttmp has no key and just an index on the issuer. The user ids are 8 wide like
    // ssuser.user_id, so a wider user id there has to be carried over to this list as well.
    return {
        text("issue_user_id", 8), text("recv_user_id", 8), text("recv_nick", 20),  text("other", 30),
        text("reg_user", 2),      text("accept_yn", 2),    text("group_name", 20), text("owner", 8),
    };
}

// Values that mean the same thing keep one width even where the column names differ. A user id is
// 8 in ssuser, ssuprg, ssulog and sslock.lock_user_id; a program id is 10 in ssprog and ssuprg,
// and also in the prog_id of ssulog and sslock. Widening one requires widening the others, or
// longer ids no longer fit. ssuprg is keyed on the pair, so user A can have one row for program P
// and another for program Q, while a second row for A and P is refused.
QList<Table> systemTables()
{
    // sactrl counts separately for each pair of ctrl_code and lead_code. A row inserted without
    // curr_no begins at 0, so the first curr_no + 1 gives 1. ssupda has room for one row per
    // bran_comp and table_name, so a later replacement must update that row and leaves no history.
    // PC names have three widths in this schema: 64 in sstmpc and sslock.lock_pc, 15 in the
    // modify_pc columns and 12 in ssulog.create_pc; writers must fit the value to its column.
    // ssulog_user_prog helps a search by user, or by user and program, but not by program alone.
    return {
        makeTable("ssuser",
                  {
                      text("user_id", 8),
                      text("user_name", 10),
                      text("user_level", 4),
                      flag("sa_yn"),
                      text("bran_comp", 6),
                      flag("mail_box_yn"),
                      integer("max_login_cnt"),
                      // Mailbox profile: nickname and group feed the address book's 20-wide columns, the
                      // service company its 30-wide remark, the account its 16-wide user_acct.
                      text("mail_nick", 20),
                      text("mail_group", 20),
                      text("mail_comp", 30),
                      flag("reg_for_mail"),
                      text("sys_group", 20),
                      text("user_acct", 16),
                  },
                  {"user_id"}),
        makeTable("ssproj",
                  {
                      text("proj_id", 20),
                      text("curr_ver", 15),
                      text("begin_ver", 15),
                      text("end_ver", 15),
                      flag("force_update"),
                      flag("stop_run"),
                  },
                  {"proj_id"}),
        makeTable("ssulog",
                  {
                      integer("id_no"),
                      text("user_id", 8),
                      text("user_name", 10),
                      text("bran_comp", 6),
                      text("prog_id", 10),
                      timestamp("start_time"),
                      timestamp("end_time"),
                      flag("check_in"),
                      flag("check_out"),
                      text("remark", 50),
                      text("create_pc", 12),
                      timestamp("click_time"),
                      timestamp("active_time"),
                  },
                  {"id_no"}, {index("ssulog_user_prog", {"user_id", "prog_id"})}),
        // A single row of limits; nothing identifies it.
        makeTable("sstmct",
                  {
                      integer("stop_sec"),
                      integer("main_max_in"),
                      integer("vip_max_in"),
                      integer("oe_max_in"),
                      integer("ap_max_in"),
                      integer("msg_sec"),
                  }),
        // 64: host names are not bound to the 15 characters of a Windows computer name, and a
        // lookup must not fail on a long one.
        makeTable("sstmpc", {text("pc_name", 64)}, {"pc_name"}),
        makeTable("ssprog",
                  {
                      text("program_id", 10),
                      flag("ctrl_amd"),
                      memo("hlp_desc"),
                      memo("hlp_desc2"),
                      memo("hlp_desc3"),
                      integer("max_qry_cnt"),
                  },
                  {"program_id"}),
        makeTable("ssuprg",
                  {
                      text("user_id", 8),
                      text("program_id", 10),
                      flag("insert_yn"),
                      flag("update_yn"),
                      flag("delete_yn"),
                      flag("post_yn"),
                      flag("query_yn"),
                      flag("print_yn"),
                  },
                  {"user_id", "program_id"}),
        // curr_no is advanced with curr_no + 1, which would stay NULL on a NULL counter.
        makeTable("ssidno",
                  {
                      text("id_type", 1),
                      text("type_desc", 30),
                      notNull(withDefault(integer("curr_no"), "0")),
                  },
                  {"id_type"}),
        // lead_code is a store or company code (6), "1" + company (7) or an 8-character vendor number.
        makeTable("sactrl",
                  {
                      text("ctrl_code", 1),
                      text("lead_code", 8),
                      text("ctrl_name", 30),
                      notNull(withDefault(integer("curr_no"), "0")),
                  },
                  {"ctrl_code", "lead_code"}),
        // The key makes two PCs that insert the same lock at once collide instead of both
        // believing they hold it. lock_pc is as wide as a host name can reasonably be.
        makeTable("sslock",
                  {
                      text("table_id", 20),
                      text("key_value", 40),
                      text("lock_user_id", 8),
                      text("prog_id", 10),
                      text("lock_pc", 64),
                      text("remark", 50),
                      integer("id_no"),
                      timestamp("lock_time"),
                  },
                  {"table_id", "key_value"}),
        makeTable("ssupda",
                  {
                      text("bran_comp", 6),
                      text("table_name", 20),
                      rocDate("replace_date"),
                      flag("replace_ok"),
                      timestamp("replace_time"),
                  },
                  {"bran_comp", "table_name"}),
        makeTable("msgcode",
                  {
                      text("msg_code", 10),
                      text("msg_desc", 100),
                  },
                  {"msg_code"}),
        // Only ever read whole as a keep-alive; the columns just let it hold a row.
        makeTable("misctl",
                  {
                      text("ctl_code", 10),
                      text("ctl_desc", 60),
                  },
                  {"ctl_code"}),
        // before_days and after_date are day counts: the claim window formats them as two digits.
        makeTable("ssbran",
                  {
                      text("bran_comp", 6),
                      smallint("before_days"),
                      smallint("after_date"),
                      flag("ctrl_by_invo_yn"),
                  },
                  {"bran_comp"}),
    };
}

// The item tables become finer with each column added to the key. imitem and imbaln have one row
// per store and item, saitfc and powrsa one per store, item and vendor, and powrsb one per month
// on top of that. For one item in one store with two vendors, over twelve months, that allows 1
// row in imitem, 2 in saitfc and up to 24 in powrsb. A join from a coarse table to a finer one
// therefore repeats the coarse row, and sums over its columns count it several times unless the
// rows are grouped first.
QList<Table> masterTables()
{
    // Several indexes exist because the key starts with the wrong column for a search: imitem_item
    // finds an item across stores, the saitfc, powrsa and powrsb vendor indexes start from
    // fcty_no, and powrsb_item avoids the leading sale_ym. Tables given {} as key, such as sagift,
    // sasagi and fydept, accept repeated rows, so readers must expect more than one match. The
    // first seventeen columns of imfcty_ask repeat those of imfcty, name for name and width for
    // width; keep both in step so values fit either way. Its key is comp_no alone, which leaves
    // room for one request per company.
    return {
        // bran_bname is 12 like every stored copy of it (slips, store lists); only print tables
        // leave 24.
        makeTable("imbran",
                  {
                      text("bran_comp", 6),
                      text("bran_name", 30),
                      text("bran_bname", 12),
                      text("parent_comp", 6),
                      text("store_type", 1),
                      text("comp_type", 2),
                      text("trade_type", 2),
                      text("area_code", 2),
                      text("bran_addr", 60),
                      text("bran_tel", 12),
                      text("bran_fax", 12),
                      text("main_buyer", 8),
                  },
                  {"bran_comp"}),
        // class keeps the 10 characters of the registration screens although it holds a
        // 2-character large-category code.
        makeTable("imfcty",
                  {
                      text("comp_no", 6),
                      text("comp_class", 1),
                      text("class", 10),
                      text("fcty_name", 30),
                      text("fcty_bname", 12),
                      text("comp_addr", 60),
                      text("comp_tel", 12),
                      text("fax_no", 12),
                      text("unit_no", 10),
                      text("comp_type", 2),
                      text("trade_type", 2),
                      text("ord_addr", 60),
                      text("ord_tel", 12),
                      text("invi_addr", 60),
                      text("invi_tel", 12),
                      text("area_code", 2),
                      text("circle_code", 4),
                      rocDate("mod_date"),
                  },
                  {"comp_no"}),
        // tax_no and old_tax_no are the new and the previous business number of a request; the
        // portal's account check reads them alongside the review flags.
        makeTable("imfcty_ask",
                  {
                      text("comp_no", 6),       text("comp_class", 1),  text("class", 10),
                      text("fcty_name", 30),    text("fcty_bname", 12), text("comp_addr", 60),
                      text("comp_tel", 12),     text("fax_no", 12),     text("unit_no", 10),
                      text("comp_type", 2),     text("trade_type", 2),  text("ord_addr", 60),
                      text("ord_tel", 12),      text("invi_addr", 60),  text("invi_tel", 12),
                      text("area_code", 2),     text("circle_code", 4), flag("type1_upd"),
                      flag("type2_upd"),        flag("verify_ok"),      flag("start_using"),
                      timestamp("modify_time"), text("tax_no", 10),     text("old_tax_no", 10),
                  },
                  {"comp_no"}),
        // Code numbers repeat across code types, so the type is part of the key.
        makeTable("imcode",
                  {
                      text("code_type", 1),
                      text("code_no", 10),
                      text("code_desc", 30),
                  },
                  {"code_type", "code_no"}),
        makeTable("sacomp",
                  {
                      text("compare_code", 2),
                      text("compare_no", 8),
                      text("compare_name", 30),
                      text("f_compare_no", 5),
                      rocDate("replace_date"),
                      timestamp("replace_time"),
                  },
                  {"compare_code", "compare_no"}),
        makeTable("imitem",
                  {
                      text("bran_comp", 6),
                      text("item_no", 15),
                      text("class", 8),
                      text("ct_class", 8),
                      text("item_name", 30),
                      text("item_bname", 16),
                      text("item_nbname", 20),
                      text("item_spec", 6),
                      text("unit_1", 2),
                      real("pack_qty1"),
                      real("pric"),
                      flag("stok_yn"),
                      rocDate("mod_date"),
                      flag("dist_yn"),
                      flag("tax_yn"),
                  },
                  {"bran_comp", "item_no"}, {index("imitem_item", {"item_no"})}),
        makeTable("imbaln",
                  {
                      text("bran_comp", 6),
                      text("item_no", 15),
                      real("way_qty"),
                      real("baln_qty"),
                      real("on_hand_qty"),
                  },
                  {"bran_comp", "item_no"}),
        // pay_code is a number of pay days here, unlike the payment-method letter of the same
        // name on claim and delivery slips.
        makeTable("safcty",
                  {
                      text("bran_comp", 6),
                      text("fcty_no", 8),
                      text("fcty_name", 30),
                      text("fcty_bname", 12),
                      real("ord_day"),
                      real("ready_day"),
                      text("comp_addr", 60),
                      text("comp_tel", 12),
                      text("fax_no", 12),
                      text("pay_way", 1),
                      text("invi_type", 1),
                      text("trans_way", 1),
                      real("pay_code"),
                      text("amt_addr", 60),
                      flag("check_pu_dept"),
                      flag("obsolete"),
                  },
                  {"bran_comp", "fcty_no"}),
        makeTable("saitfc",
                  {
                      text("bran_comp", 6),
                      text("item_no", 15),
                      text("fcty_no", 8),
                      text("fcty_item", 15),
                      real("cost"),
                      real("dist"),
                      real("gross"),
                      real("base_ord"),
                      rocDate("mod_date_1"),
                      rocDate("mod_date_2"),
                      rocDate("mod_date_3"),
                  },
                  {"bran_comp", "item_no", "fcty_no"}, {index("saitfc_vendor", {"fcty_no", "bran_comp"})}),
        makeTable("powrsa",
                  {
                      text("bran_comp", 6), text("item_no", 15), text("fcty_no", 8),   rocDate("start_date"),
                      rocDate("end_date"),  real("sale_qty"),    real("s_sale_qty"),   real("sale_amt"),
                      real("s_sale_amt"),   real("turnover"),    real("s_turnover"),   real("gross"),
                      real("s_gross"),      real("sale_grow"),   real("s_sale_grow"),  real("gross_amt"),
                      real("s_gross_amt"),  real("cross_pct"),   real("s_cross_pct"),  real("sale_expt"),
                      real("s_sale_expt"),  real("total_expt"),  real("s_total_expt"),
                  },
                  {"bran_comp", "item_no", "fcty_no"}, {index("powrsa_vendor", {"fcty_no", "bran_comp"})}),
        makeTable("powrsb",
                  {
                      yearMonth("sale_ym"),
                      text("bran_comp", 6),
                      text("item_no", 15),
                      text("fcty_no", 8),
                      rocDate("start_date"),
                      rocDate("end_date"),
                      real("sale_qty"),
                  },
                  {"sale_ym", "bran_comp", "item_no", "fcty_no"},
                  {
                      index("powrsb_item", {"bran_comp", "item_no"}),
                      index("powrsb_vendor", {"fcty_no", "bran_comp"}),
                  }),
        makeTable("sagift",
                  {
                      text("bran_comp", 6),
                      text("item_no", 15),
                      text("new_item", 15),
                      real("qty"),
                  },
                  {},
                  {
                      index("sagift_item", {"bran_comp", "item_no"}),
                      index("sagift_bundle", {"bran_comp", "new_item"}),
                  }),
        makeTable("sasagi",
                  {
                      text("bran_comp", 6),
                      text("item_no", 15),
                      rocDate("datx"),
                      real("qty"),
                      smallint("ctrl_num"),
                  },
                  {}, {index("sasagi_item", {"bran_comp", "item_no", "datx"})}),
        // pos_no is matched against item numbers.
        makeTable("saupcf", {text("pos_no", 15)}, {}, {index("saupcf_pos", {"pos_no"})}),
        makeTable("sacvac",
                  {
                      text("class_s", 8),
                      text("c_ctl", 99),
                  },
                  {"class_s"}),
        makeTable("sacval",
                  {
                      integer("c_seq"),
                      real("c_value"),
                  },
                  {"c_seq"}),
        makeTable("chsabal",
                  {
                      text("bran_comp", 6),
                      text("item_no", 15),
                      rocDate("n_in_date"),
                      real("in_qty"),
                      rocDate("slip_date"),
                  },
                  {}, {index("chsabal_item", {"bran_comp", "item_no"})}),
        makeTable("saonli",
                  {
                      text("bran_comp", 6),
                      text("item_no", 15),
                      rocDate("datx"),
                      text("last_hhmm", 4),
                      real("sale_qty"),
                      smallint("ctrl_num"),
                  },
                  {}, {index("saonli_item", {"bran_comp", "item_no"})}),
        // pay_code: default pay days of the department, as on the vendor master.
        makeTable("fydept",
                  {
                      text("bran_comp", 6),
                      text("fcty_no", 8),
                      text("dept_no", 5),
                      text("dept_name", 30),
                      real("pay_code"),
                  },
                  {}, {index("fydept_vendor", {"bran_comp", "fcty_no"})}),
        makeTable("aldlvm",
                  {
                      text("supp_comp_no", 6),
                      text("dlv_comp_no", 6),
                  },
                  {}, {index("aldlvm_supplier", {"supp_comp_no", "dlv_comp_no"})}),
    };
}

// Documents are stored as a header table and a line table whose key is the header's key plus
// slip_seq: epuslpm with epuslip, alslpm with alslip, apmast_t with apdet1_t. Joins must use the
// whole header key. If slip 5 exists in one store under two slip codes, joining epuslpm to epuslip
// without slip_code gives each header the lines of both; for apmast_t the same holds for yy. No
// foreign key is declared, and lines repeat header values such as slip_no, slip_date and fcty_no,
// so writers must insert, change and delete both sides together.
QList<Table> businessTables()
{
    // fctycomp spells out QList<Column> because a bare brace list cannot be an operand of +. In
    // epuslpm_link the first three columns pick the slips and slip_id gives the order; moving a
    // carried column such as get_date ahead of slip_id would lose that order. Slip numbers are 12
    // wide on order and delivery slips but 13 in apmast_t and apdet1_t, so in_out_no (12) takes
    // the former and src_slip_no there (13) the latter. ivmast includes the slip in its key, so
    // one invoice number can return several rows. cfmdkey allows one row per store and vendor
    // number, whatever its key_type.
    return {
        makeTable("fctycomp",
                  QList<Column>{
                      text("bran_comp", 6),
                      text("fcty_no", 8),
                      text("comp_no", 6),
                      text("pwd", 8),
                      text("pwd2", 8),
                      text("create_user", 8),
                      rocDate("create_date"),
                  } + ctrlCodes(1, 10) +
                      QList<Column>{flag("same_addr_yn")},
                  {"bran_comp", "fcty_no"}, {index("fctycomp_comp", {"comp_no"})}),
        // slip_id is drawn per document type, so it repeats across slip codes of one store.
        makeTable("epuslpm",
                  {
                      text("bran_comp", 6),    text("slip_code", 1),   integer("slip_id"),
                      text("slip_no", 12),     rocDate("slip_date"),   rocDate("req_date"),
                      text("fcty_no", 8),      text("fcty_bname", 12), text("bran_bname", 12),
                      text("fcty_dept_no", 5), yearMonth("app_yymm"),  text("remark", 70),
                      text("remark2", 70),     text("dlv_comp_no", 6), text("dlv_fcty_no", 8),
                      real("nde_amt"),         real("de_pct"),         real("de_amt"),
                      real("com_price"),       real("allow_amt"),      real("tax_amt"),
                      real("total_amt"),       real("cut_amt"),        flag("print_ok"),
                      rocDate("get_date"),     text("get_user", 8),    timestamp("get_time"),
                      flag("close_yn"),        text("buyer", 8),       flag("turn_ok"),
                      flag("cancel_yn"),       text("recv_addr", 60),  flag("verify_ok"),
                      text("verify_user", 8),  rocDate("verify_date"), flag("trans_yn"),
                      text("old_no", 12),      flag("special_yn"),     smallint("reprint_cnt"),
                      smallint("pay_day"),     text("invi_type", 1),   flag("ally_yn"),
                      flag("msg_yn"),
                  },
                  {"bran_comp", "slip_code", "slip_id"},
                  {
                      index("epuslpm_slip_no", {"bran_comp", "slip_no"}),
                      index("epuslpm_vendor", {"fcty_no", "slip_code"}),
                      index("epuslpm_pickup", {"slip_code", "get_date"}),
                      // The order window's slips through a supplier's store links, in the order it lists
                      // them; the pick-up state and the searched columns ride along, so that its counts
                      // and the pending-store list need no table reads.
                      index("epuslpm_link", {"bran_comp", "fcty_no", "slip_code", "slip_id", "get_date",
                                             "close_yn", "print_ok", "slip_date", "slip_no"}),
                  }),
        makeTable("epuslip",
                  {
                      text("bran_comp", 6),
                      text("slip_code", 1),
                      integer("slip_id"),
                      smallint("slip_seq"),
                      text("slip_no", 12),
                      rocDate("slip_date"),
                      text("src_yy", 3),
                      text("src_slip_no", 12),
                      smallint("src_slip_seq"),
                      text("fcty_no", 8),
                      text("item_no", 15),
                      text("item_name", 30),
                      text("item_bname", 16),
                      text("item_nbname", 20),
                      text("item_spec", 6),
                      text("unit_1", 2),
                      real("pack_qty1"),
                      text("class", 8),
                      text("fcty_item", 15),
                      real("sug_qty"),
                      real("in_amt"),
                      real("dist"),
                      real("down_price"),
                      real("sub_amt"),
                      real("act_qty"),
                      real("sent_qty"),
                      real("retr_qty"),
                      real("pric"),
                      real("cost"),
                      real("gross"),
                      rocDate("recv_date"),
                      flag("print_yn"),
                      text("buyer", 8),
                      flag("sent_yn"),
                      text("old_no", 12),
                      flag("turnd_ok"),
                      flag("promotion_yn"),
                      text("item_spec_2", 10),
                      text("unit_m", 4),
                      real("new_in_amt"),
                      real("issue_qty"),
                      text("new_unit_m", 4),
                  },
                  {"bran_comp", "slip_code", "slip_id", "slip_seq"},
                  {index("epuslip_slip_no", {"bran_comp", "slip_no"})}),
        makeTable("apsale",
                  {
                      text("bran_comp", 6),
                      text("slip_code", 1),
                      text("slip_no", 12),
                      text("fcty_no", 8),
                      rocDate("slip_date"),
                      yearMonth("app_yymm"),
                      smallint("pay_day"),
                      flag("close_yn"),
                      real("in_amt"),
                      real("return_amt"),
                      real("de_amt"),
                      real("allow_amt"),
                      real("cut_amt"),
                      real("com_price"),
                      real("tax_amt"),
                      text("modify_user", 8),
                      text("modify_pc", 15),
                      timestamp("modify_time"),
                  },
                  {"bran_comp", "slip_code", "slip_no"},
                  {index("apsale_open", {"bran_comp", "fcty_no", "close_yn"})}),
        // pay_code here is the payment-method letter (M, C, O).
        makeTable("alslpm",
                  {
                      text("bran_comp", 6),    integer("slip_id"),     text("slip_no", 12),
                      rocDate("slip_date"),    rocDate("req_date"),    text("fcty_no", 8),
                      text("buyer", 8),        flag("turn_ok"),        flag("cancel_yn"),
                      flag("special_yn"),      flag("trans_yn"),       yearMonth("app_yymm"),
                      text("fcty_dept_no", 5), smallint("pay_day"),    text("invi_type", 1),
                      text("pay_code", 1),     text("fcty_sign", 8),   text("dlv_comp_no", 6),
                      text("dlv_fcty_no", 8),  real("nde_amt"),        real("de_pct"),
                      real("de_amt"),          real("allow_amt"),      real("cut_amt"),
                      real("com_price"),       real("tax_amt"),        real("total_amt"),
                      text("recv_addr", 60),   flag("print_ok"),       flag("verify_ok"),
                      text("verify_user", 8),  rocDate("verify_date"), text("old_no", 12),
                      smallint("reprint_cnt"), text("remark", 70),     text("remark2", 70),
                      rocDate("e_get_date"),   flag("e_print_ok"),     text("boss_sign", 8),
                      flag("dlv_collect_yn"),
                  },
                  {"bran_comp", "slip_id"},
                  {
                      index("alslpm_slip_no", {"bran_comp", "slip_no"}),
                      index("alslpm_vendor", {"fcty_no"}),
                  }),
        makeTable("alslip",
                  {
                      text("bran_comp", 6),
                      integer("slip_id"),
                      smallint("slip_seq"),
                      text("slip_no", 12),
                      rocDate("slip_date"),
                      text("fcty_no", 8),
                      text("buyer", 8),
                      text("item_no", 15),
                      real("sug_qty"),
                      real("sent_qty"),
                      real("in_amt"),
                      real("dist"),
                      real("down_price"),
                      real("sub_amt"),
                      real("cost"),
                      text("src_slip_no", 12),
                  },
                  {"bran_comp", "slip_id", "slip_seq"}),
        makeTable("imitem_sup",
                  {
                      text("comp_no", 6),        text("item_no", 15),
                      text("class", 8),          text("ct_class", 8),
                      text("item_name", 30),     text("item_nbname", 20),
                      text("item_bname", 16),    text("item_spec", 6),
                      text("unit_1", 2),         real("pack_qty1"),
                      rocDate("ins_date"),       rocDate("mod_date"),
                      timestamp("modify_time"),  flag("verify_ok"),
                      memo("verify_memo"),       flag("join_ok"),
                      flag("delete_cod"),        text("sup_code", 1),
                      text("create_comp_no", 6), text("create_user_id", 8),
                      real("pack_amt"),          real("pric"),
                      real("safe_qty"),          real("high_safe"),
                      real("low_safe"),          real("avg_cost"),
                      real("in_cost"),           real("stock_cost"),
                      real("high_qty"),          real("low_qty"),
                      real("dist_rate"),         real("ws_pric"),
                      flag("dist_yn"),           flag("tax_yn"),
                      text("fcty_no", 8),        text("hang_no", 13),
                      real("fcty_num"),          text("buyer", 8),
                      flag("stok_yn"),           text("pu_dept", 6),
                      rocDate("cost_date"),      rocDate("join_date"),
                      rocDate("replace_date"),   rocDate("del_date"),
                      text("l_class", 2),        text("m_class", 5),
                      text("small_item", 1),     timestamp("replace_time"),
                      text("pu_ctrl", 1),        text("to_mass", 1),
                      text("to_deliver", 1),     real("dist_ratep"),
                      text("state_code", 1),     text("mg_item_no", 15),
                      flag("shop_yn"),           flag("fix_gross_yn"),
                      real("fix_gross_rate"),    flag("sale_yn"),
                  },
                  {"comp_no", "item_no"}),
        // The key is what rejects a second quotation line for one item, store and vendor number.
        makeTable("imprice_sup",
                  {
                      text("comp_no", 6),       text("fcty_no", 8),     text("item_no", 15),
                      text("bran_comp", 6),     text("cust_item", 15),  text("cust_no", 8),
                      real("base_ord"),         real("price"),          real("dist"),
                      text("trans_way", 1),     real("sent_bas"),       real("sent_qty"),
                      text("quot_type", 20),    text("ctrl_code2", 1),  rocDate("create_date"),
                      timestamp("modify_time"), text("rtn_remark", 20), text("rtn_desc", 20),
                      real("hope_price"),       rocDate("rtn_date"),    flag("ctrl_code1"),
                      flag("ctrl_code3"),       flag("delete_cod"),
                  },
                  {"comp_no", "fcty_no", "item_no", "bran_comp"},
                  {index("imprice_sup_item", {"comp_no", "item_no"})}),
        makeTable("apmast_t",
                  {
                      text("bran_comp", 6),   integer("slip_id"),       text("yy", 3),
                      text("slip_no", 13),    rocDate("slip_date"),     text("fcty_no", 8),
                      text("seller", 8),      text("cut", 1),           text("addr", 50),
                      text("vh_no", 7),       smallint("vh_seq"),       flag("close_yn"),
                      rocDate("pay_date"),    flag("cancel_yn"),        real("ap_total"),
                      real("pay_total"),      text("post_mark", 1),     flag("ctrl_code1"),
                      flag("ctrl_code2"),     flag("ctrl_code3"),       text("modify_user", 8),
                      text("modify_pc", 15),  timestamp("modify_time"), real("discount_amt"),
                      real("other_add"),      text("remark", 30),       yearMonth("app_yymm"),
                      text("back_code", 1),   text("src_slip_no", 13),  smallint("pay_day"),
                      text("pay_code", 1),    timestamp("mail_time"),   text("mail_time2", 19),
                      text("auth_num", 8),    text("mail_no", 12),      text("amt_comp", 6),
                      timestamp("list_time"), text("list_time2", 19),
                  },
                  {"bran_comp", "slip_id", "yy"},
                  {
                      index("apmast_t_slip_no", {"bran_comp", "slip_no"}),
                      index("apmast_t_vendor", {"fcty_no"}),
                  }),
        makeTable("apdet1_t",
                  {
                      text("bran_comp", 6),     integer("slip_id"),      text("yy", 3),
                      smallint("slip_seq"),     text("slip_no", 13),     text("in_out_code", 1),
                      text("in_out_no", 12),    text("fcty_no", 8),      rocDate("rec_date"),
                      real("in_amt"),           real("out_amt"),         real("dist_amt"),
                      real("add_amt"),          real("ap_sum"),          real("pay_amt"),
                      smallint("ctrl_num"),     text("ctrl_code1", 1),   flag("ctrl_code2"),
                      flag("ctrl_code3"),       text("modify_user", 8),  text("modify_pc", 15),
                      timestamp("modify_time"), text("src_slip_no", 13), text("back_code", 1),
                      smallint("pay_day"),
                  },
                  {"bran_comp", "slip_id", "yy", "slip_seq"},
                  {index("apdet1_t_source", {"bran_comp", "in_out_code", "in_out_no"})}),
        // The store side's own claim lines; only the columns this system reads are known.
        makeTable("apdet1",
                  {
                      text("bran_comp", 6),
                      text("fcty_no", 8),
                      text("in_out_code", 1),
                      text("in_out_no", 12),
                      rocDate("rec_date"),
                      smallint("ctrl_num"),
                  },
                  {}, {index("apdet1_vendor", {"bran_comp", "fcty_no"})}),
        makeTable("apcutm",
                  {
                      text("bran_comp", 6),
                      text("fcty_no", 8),
                      text("ap_slip_no", 13),
                      real("total_amt"),
                      yearMonth("cut_ym"),
                      text("slip_code", 1),
                      text("remark", 70),
                      text("remark2", 70),
                  },
                  {}, {index("apcutm_claim", {"bran_comp", "fcty_no", "ap_slip_no"})}),
        makeTable("ivmast",
                  {
                      text("bran_comp", 6),   text("inv_no", 10),        text("slip_code", 1),
                      text("slip_no", 12),    text("fcty_no", 8),        text("inv_own", 1),
                      real("inv_amt"),        yearMonth("inv_ym"),       flag("inv_close_yn"),
                      rocDate("create_date"), text("create_user", 8),    text("inv_title", 30),
                      text("tax_code", 1),    text("invi_type", 1),      text("remark", 30),
                      rocDate("inv_date"),    text("recv_bran_comp", 6), real("share_amt"),
                      text("tax_title", 30),  text("tax_no", 10),        real("inv_net_amt"),
                      real("inv_tax_amt"),    timestamp("modify_time"),  text("modify_user", 8),
                      flag("trans_yn"),       flag("cancel_yn"),
                  },
                  {"bran_comp", "inv_no", "slip_code", "slip_no"},
                  {
                      index("ivmast_vendor_invoice", {"fcty_no", "inv_no"}),
                      index("ivmast_slip", {"bran_comp", "slip_no"}),
                  }),
        // key_value: user code (8) + scrambled code (12) + processor signature (8).
        makeTable("cfmdkey",
                  {
                      text("bran_comp", 6),
                      text("fcty_no", 8),
                      text("user_id", 8),
                      text("comp_no", 6),
                      text("key_type", 1),
                      text("key_value", 28),
                  },
                  {"bran_comp", "fcty_no"}),
    };
}

// mailmsg keeps a memo once per src_msg_key, and msg carries a column of the same name and width,
// so several msg rows can point to one mailmsg row. No foreign key ties them together, so code
// that deletes a mailmsg row has to make sure that no remaining msg row still needs it. The width
// of 21 is enough for a msg_type and a full msg_key joined, 1 + 20 characters; widening either of
// those means widening src_msg_key in both tables.
QList<Table> messageTables()
{
    // The three msg indexes match three ways of finding notices: by type and key, by receiving
    // company with or without a type, and by receiving user. A search by msg_key alone is served
    // by none of them. comlist needs no extra index for one issuer's entries because its key
    // already starts with issue_user_id; the pair also makes A listing B and B listing A two
    // separate rows. outlisttmp has no key to lean on, hence its own index. As senders share that
    // table, reads and deletes meant for one sender must filter on issue_user_id.
    return {
        // No primary key: notices come from writers outside this system that do not promise a
        // unique (msg_type, msg_key), and removing a notice deletes every row of that pair.
        makeTable("msg",
                  {
                      text("msg_type", 1),
                      text("msg_key", 20),
                      text("recv_bran_comp", 6),
                      text("recv_user_id", 8),
                      timestamp("create_time"),
                      timestamp("end_time"),
                      rocDate("create_date"),
                      text("msg_desc", 60),
                      memo("msg_memo"),
                      text("issue_user_id", 8),
                      text("issue_bran_comp", 6),
                      flag("read_ok"),
                      flag("recv_code"),
                      timestamp("recv_time"),
                      flag("delete_code"),
                      flag("cancel_yn"),
                      text("src_msg_key", 21),
                      text("ftp_filename", 60),
                  },
                  {},
                  {
                      index("msg_type_key", {"msg_type", "msg_key"}),
                      index("msg_recv_comp", {"recv_bran_comp", "msg_type"}),
                      index("msg_recv_user", {"recv_user_id"}),
                  }),
        makeTable("mailmsg",
                  {
                      text("src_msg_key", 21),
                      memo("msg_memo"),
                  },
                  {"src_msg_key"}),
        makeTable("comlist", addressBookColumns(), {"issue_user_id", "recv_user_id"}),
        // Shared staging area emptied around every use; rows of several senders may coexist.
        makeTable("outlisttmp", addressBookColumns(), {}, {index("outlisttmp_issuer", {"issue_user_id"})}),
    };
}

} // namespace

// The returned reference stays valid until static objects are destroyed at program exit, so
// callers may keep it and need not copy the lists. It is const, which lets many readers share the
// object without locking as long as none of them casts that away. Since every caller sees the same
// instance, a variant of the schema, for instance with one table removed, has to be made on a
// copy.
const Database &central()
{
    // A function-local static is built when control first reaches it, so static objects in other
    // files can call central() during their own start-up without depending on the order of
    // initialisation. The language guarantees that the lambda runs once even if several threads
    // arrive together: one builds and the others wait. Should building throw, the static counts as
    // not initialised and the next call tries again. The builder must not call central() itself,
    // as entering the same initialisation again is undefined behaviour.
    static const Database db = [] {
        // A modifiable local is needed because db is const from the moment it exists; name and
        // tables can be set only before the lambda returns. A further setting of the Database
        // belongs between this line and the return.
        Database d;
        d.name = QStringLiteral("central");
        // Streaming a list into a QList appends its elements one by one, so the result is a flat
        // list of tables and not a list of four lists. The groups hold 14, 20, 14 and 4 tables, 52
        // in all: ssuser is at position 0, imbran at 14, fctycomp at 34 and msg at 48. Nothing
        // here removes or reports duplicates, so a table name must occur in one group only. A new
        // group function has no effect until it is added to this chain, and reordering the chain
        // changes the position of every table behind the moved group.
        d.tables << systemTables() << masterTables() << businessTables() << messageTables();
        return d;
    }();
    // From the second call on, this is all that happens apart from the check that db has been
    // built, so calling central() repeatedly is cheap and there is no need to cache its result.
    return db;
}

} // namespace ravo::schema
