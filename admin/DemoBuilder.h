/*
 * Supplies what a demo data set is generated from: constant reference tables, a seeded random
 * number generator, plain records for the generated companies, goods and slips, and the builder
 * class that holds them. The build methods are for filling the lists of chains, stores, vendors,
 * items and users, and the write methods for turning them into database rows. Records point at
 * each other by list index, so a list must keep its order once another record refers into it.
 * Slips have no list of their own; they come from a stream whose position lives in the builder.
 */
#pragma once

// The demo platform's model and builder, shared by the files that write its domains.
// Internal to the operator tool: nothing outside admin/ includes it.

#include "admin/DemoData.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

// Declares the category without defining it, so exactly one source file must hold the matching
// Q_LOGGING_CATEGORY or linking fails.
Q_DECLARE_LOGGING_CATEGORY(lcDemo)

namespace ravo::admin::demobuild {


using demo::Field;
using demo::rocDate;
using demo::rocYearMonth;
using demo::TableWriter;

// Inline, so the including files share one object; the plain const arrays further down get a
// separate copy in each source file.
inline const QString kCentralCompany = QStringLiteral("100000");
inline const QString kPlatformUser = QStringLiteral("u0100000");

// The reference tables keep their Chinese text as plain char pointers, so it has to be decoded as
// UTF-8 here; a Latin-1 conversion would garble it.
inline QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Pads on the left without cutting: pad(42, 6) gives 000042, while a number longer than the width
// comes back whole and makes the field longer. A minus sign counts as a character and ends up
// behind the zeros, so pass non-negative numbers.
inline QString pad(qint64 n, int width)
{
    return QString::number(n).rightJustified(width, QLatin1Char('0'));
}

// Scales to hundredths, rounds to a whole number and scales back: 12.346 becomes 1234.6, then
// 1235, then 12.35. Halves go away from zero, but the result is still a binary double and may not
// hold the decimal exactly.
inline double round2(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3.
inline double round0(double v)
{
    return std::round(v);
}

// splitmix64: small, fast and the same on every platform; the demo never touches std:: distributions.
inline quint64 mix64(quint64 z)
{
    // Without this addition an input of 0 would stay 0 through all the following steps. Adding a
    // constant, xoring with a right shift and multiplying by an odd number can each be undone, so
    // two different inputs cannot give the same output.
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// One independent stream per purpose and entity, so a row does not depend on how many numbers other
// rows drew before it.
class Rng
{
public:
    // The stream is mixed into the seed first and the index into that result, so (stream 1, index
    // 2) and (stream 2, index 1) do not simply cancel out. With the seed and one of the two held
    // fixed, different values of the other give different starting states. Changing a constant or
    // the order here changes all demo data for a given seed.
    Rng(quint64 seed, quint64 stream, quint64 index = 0)
        : m_state(mix64(mix64(seed ^ (stream * 0xD1B54A32D192ED03ull)) ^ (index * 0x9E3779B97F4A7C15ull)))
    {}
    quint64 next()
    {
        // Only the counter is kept; the scrambling below works on a copy. Storing the scrambled
        // value back would lose the guarantee that the state runs through all 64-bit values before
        // repeating.
        m_state += 0x9E3779B97F4A7C15ull;
        quint64 z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. For n of 1 or less it returns 0 without drawing, so the stream does not
    // advance; a list that shrinks to one entry therefore shifts the later draws of the same Rng.
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    // Both ends are included: range(3, 5) is 3 + below(3), so 3, 4 or 5. An empty or reversed
    // range gives lo and draws nothing.
    int range(int lo, int hi) { return hi <= lo ? lo : lo + below(hi - lo + 1); }
    // With p = 30 the draws 0 to 29 count as a hit. A p of 0 or less is never true and 100 or more
    // is true each time, yet a number is drawn in those cases as well.
    bool percent(int p) { return below(100) < p; }

private:
    quint64 m_state;
};

// Values count up from 1 and, passed to Rng as the stream, enter its starting state. Inserting or
// reordering a name renumbers those after it and changes their data for the same seed, so new
// purposes belong at the end.
enum Stream : quint64 {
    StreamPeople = 1,
    StreamPasswords,
    StreamPlaces,
    StreamItems,
    StreamCarry,
    StreamStoreItem,
    StreamSlip,
    StreamLinks,
    StreamDeductions,
    StreamInvoices,
    StreamBundleSales,
    StreamControl,
};

// ----- fixed reference data ------------------------------------------------------------------

// clang-format off

struct AreaDef
{
    // Entries are found by position: districts[i] lists the seven districts of cities[i]. The area
    // numbers in the chain and supplier tables count from 0 while the codes count from 1, so area
    // 2 is the entry with code 03, and city 1 there is 高雄市.
    const char *code;
    const char *name;
    const char *phone;
    const char *cities[2];
    const char *districts[2][7];
};

const AreaDef kAreas[] = {
    {"01", "北部地區", "02", {"台北市", "新北市"}, {{"中山區", "大安區", "信義區", "松山區", "內湖區", "士林區", "萬華區"}, {"板橋區", "新莊區", "三重區", "永和區", "中和區", "汐止區", "土城區"}}},
    {"02", "中部地區", "04", {"台中市", "彰化縣"}, {{"西屯區", "北屯區", "南屯區", "豐原區", "大里區", "太平區", "沙鹿區"}, {"彰化市", "員林市", "鹿港鎮", "和美鎮", "溪湖鎮", "田中鎮", "北斗鎮"}}},
    {"03", "南部地區", "06", {"台南市", "高雄市"}, {{"東區", "北區", "永康區", "仁德區", "安平區", "善化區", "新營區"}, {"左營區", "三民區", "苓雅區", "鳳山區", "岡山區", "楠梓區", "前鎮區"}}},
};
const char *const kEastArea[] = {"04", "東部地區"};

const char *const kRoads[] = {"中山路", "中正路", "民生路", "民權路", "復興路", "建國路", "光復路",
                              "和平路", "信義路", "忠孝路", "仁愛路", "成功路", "自強路", "文化路"};
const char *const kSections[] = {"", "一段", "二段", "三段"};

struct CircleDef
{
    const char *code;
    const char *name;
};
const CircleDef kCircles[] = {{"0101", "台北東區商圈"}, {"0102", "西門町商圈"}, {"0103", "板橋車站商圈"},
                              {"0201", "逢甲夜市商圈"}, {"0202", "一中街商圈"}, {"0301", "成大商圈"},
                              {"0302", "新堀江商圈"},   {"0303", "巨蛋商圈"}};

struct CodeDef
{
    // A code is unique within its type only: 01 is 超級市場 under type 1 and 連鎖經營 under type 5. The
    // compType of chains and suppliers takes its values from type 1 and their tradeType from type
    // 5.
    const char *type;
    const char *code;
    const char *name;
};
const CodeDef kCodes[] = {
    {"1", "01", "超級市場"},   {"1", "02", "量販店"},   {"1", "03", "便利商店"}, {"1", "04", "食品製造"},
    {"1", "05", "日用品製造"}, {"1", "06", "批發貿易"}, {"5", "01", "連鎖經營"}, {"5", "02", "加盟經營"},
    {"5", "03", "獨立經營"},   {"5", "04", "製造商"},   {"5", "05", "經銷商"},
};

// A new chain needs a compType and tradeType that exist in kCodes, and an area between 0 and 2,
// the positions available in kAreas.
struct ChainDef
{
    const char *code4;
    const char *name;
    const char *shortName;
    const char *storeType;
    const char *compType;
    const char *tradeType;
    int area;
};
// 8140 is the group whose vendor master the order summary window reads names from.
const ChainDef kChains[] = {
    {"8140", "好鄰居超市", "好鄰居", "1", "01", "01", 0},
    {"5012", "大福量販", "大福", "2", "02", "01", 1},
    {"5023", "全家樂生鮮超市", "全家樂", "1", "01", "02", 2},
    {"5034", "美廉社區超市", "美廉", "1", "01", "01", 0},
    {"5045", "鮮活便利商店", "鮮活", "2", "03", "02", 1},
    {"5056", "惠康生活超市", "惠康", "1", "01", "01", 2},
    {"5067", "日日新量販", "日日新", "2", "02", "01", 0},
    {"5078", "福利多超市", "福利多", "1", "01", "03", 1},
    {"5089", "千禧生活百貨", "千禧", "2", "02", "01", 2},
};
const int kBaseBranches[] = {4, 3, 2};

// The eight-digit code contains its parents: 01001002 belongs to middle category 01001 (麵食類) and
// large category 01 (食品). A new entry therefore needs its five-digit and two-digit prefixes in the
// two tables below. Six products and three specs allow 18 different pairs per category.
struct SmallCategory
{
    const char *code;
    const char *name;
    const char *unit;
    int pack;
    const char *products[6];
    const char *specs[3];
    int priceLow;
    int priceHigh;
    const char *inquiryUnit;
};
const SmallCategory kSmallCategories[] = {
    {"01001001", "袋裝泡麵", "包", 30, {"紅燒牛肉麵", "古早味肉燥麵", "香菇燉雞麵", "蔥燒排骨麵", "鮮蝦魚板麵", "麻辣鍋麵"}, {"85g", "90g", "5入"}, 15, 59, "箱"},
    {"01001002", "杯裝泡麵", "碗", 12, {"牛肉湯麵", "海鮮杯麵", "泡菜拉麵", "酸辣湯麵", "味噌拉麵", "咖哩烏龍"}, {"65g", "70g", "大碗"}, 25, 45, "箱"},
    {"01002001", "餅乾", "包", 24, {"蘇打餅乾", "奶油夾心餅", "巧克力酥片", "海苔米果", "蔥油餅乾", "全麥消化餅"}, {"120g", "200g", "8入"}, 25, 79, "箱"},
    {"01002002", "洋芋片", "包", 24, {"原味洋芋片", "海鹽洋芋片", "烤肉洋芋片", "起司玉米脆", "蜂蜜薯條", "辣味薯片"}, {"60g", "105g", "150g"}, 30, 69, "箱"},
    {"01003001", "醬油", "瓶", 12, {"純釀醬油", "薄鹽醬油", "蔭油膏", "香菇素蠔油", "壺底油精", "烏醋"}, {"500ml", "1L", "1.6L"}, 45, 189, "箱"},
    {"01003002", "食用油", "瓶", 6, {"芥花油", "葵花油", "大豆沙拉油", "橄欖油", "苦茶油", "玄米油"}, {"1L", "2L", "2.6L"}, 120, 399, "箱"},
    {"01004001", "肉類罐頭", "罐", 48, {"原味肉醬", "香菇肉醬", "紅燒鰻", "茄汁鯖魚", "鮪魚片", "土豆麵筋"}, {"160g", "3入", "400g"}, 35, 120, "箱"},
    {"02001001", "茶飲料", "瓶", 24, {"無糖綠茶", "茉莉綠茶", "日式煎茶", "烏龍茶", "麥香紅茶", "四季春茶"}, {"600ml", "1250ml", "2L"}, 20, 45, "箱"},
    {"02001002", "奶茶", "瓶", 24, {"阿薩姆奶茶", "鮮奶茶", "珍珠奶茶", "焦糖奶茶", "伯爵奶茶", "抹茶拿鐵"}, {"400ml", "600ml", "1L"}, 25, 55, "箱"},
    {"02002001", "果汁", "瓶", 24, {"柳橙汁", "蘋果汁", "芭樂汁", "葡萄汁", "綜合蔬果汁", "檸檬綠"}, {"450ml", "1L", "2L"}, 25, 89, "箱"},
    {"02003001", "罐裝咖啡", "罐", 24, {"經典黑咖啡", "拿鐵咖啡", "曼特寧咖啡", "卡布奇諾", "焦糖瑪奇朵", "藍山風味"}, {"210ml", "240ml", "6入"}, 20, 129, "箱"},
    {"03001001", "洗衣用品", "瓶", 6, {"抗菌洗衣精", "濃縮洗衣精", "天然洗衣精", "衣物柔軟精", "漂白水", "衣物芳香劑"}, {"2000g", "3000g", "補充包"}, 99, 299, "箱"},
    {"03001002", "廚房清潔", "瓶", 12, {"檸檬洗碗精", "小蘇打洗碗精", "茶籽洗碗精", "蔬果洗潔精", "廚房清潔劑", "爐具清潔劑"}, {"500g", "1000g", "補充包"}, 39, 159, "箱"},
    {"03002001", "衛生紙", "串", 6, {"抽取式衛生紙", "平版衛生紙", "盒裝面紙", "柔韌抽取紙", "超厚抽取紙", "攜帶包面紙"}, {"100抽", "150抽", "12包"}, 99, 259, "箱"},
    {"03002002", "廚房紙品", "串", 8, {"廚房紙巾", "吸油紙巾", "擦手紙", "濕紙巾", "萬用抹布", "保鮮膜"}, {"6捲", "3捲", "80抽"}, 49, 199, "箱"},
    {"03003001", "洗髮用品", "瓶", 12, {"去屑洗髮精", "柔順洗髮精", "控油洗髮精", "潤髮乳", "護髮素", "草本洗髮精"}, {"400ml", "700ml", "1L"}, 119, 399, "箱"},
    {"03003002", "沐浴用品", "瓶", 12, {"清爽沐浴乳", "保濕沐浴乳", "抗菌沐浴乳", "香皂", "洗手乳", "牛奶沐浴乳"}, {"500ml", "800ml", "1L"}, 89, 299, "箱"},
    {"04001001", "白米", "包", 10, {"池上米", "台梗九號米", "香米", "糙米", "壽司米", "五穀米"}, {"1.5kg", "2.2kg", "3kg"}, 120, 399, "公斤"},
    {"04002001", "蔬菜", "包", 20, {"高麗菜", "青江菜", "空心菜", "小白菜", "地瓜葉", "花椰菜"}, {"1kg", "約600g", "1顆"}, 25, 89, "公斤"},
    {"04002002", "水果", "盒", 10, {"香蕉", "芭樂", "鳳梨", "木瓜", "蓮霧", "柳丁"}, {"1kg", "600g", "1盒"}, 49, 199, "台斤"},
};

struct MiddleCategory
{
    const char *code;
    const char *name;
};
const MiddleCategory kMiddleCategories[] = {
    {"01001", "麵食類"},   {"01002", "餅乾零食"}, {"01003", "調味品"},   {"01004", "罐頭食品"},
    {"02001", "茶類飲料"}, {"02002", "果汁飲料"}, {"02003", "咖啡飲料"}, {"03001", "清潔用品"},
    {"03002", "紙類用品"}, {"03003", "個人清潔"}, {"04001", "米糧"},     {"04002", "生鮮蔬果"},
};
// Reuses the middle category's record, since a code and a name are all it needs; the codes here
// are the two-digit prefixes of the middle ones.
const MiddleCategory kLargeCategories[] = {
    {"01", "食品"}, {"02", "飲料"}, {"03", "日用品"}, {"04", "米糧生鮮"}};

// Entries with fewer than six categories leave the remaining pointers null: 金穗米業 names two, so
// four are null. A loop over categories has to stop at or skip null before it reads the text.
struct SupplierDef
{
    const char *name;
    const char *shortName;
    const char *brand;
    const char *letters;
    const char *compClass;
    const char *largeClass;
    const char *compType;
    const char *tradeType;
    int area;
    int city;
    const char *categories[6];
};
// Category codes must match entries of kSmallCategories. Suppliers may overlap: 03001001 is listed
// for both 永昌 and 清淨, so a category alone does not identify its supplier.
const SupplierDef kSuppliers[] = {
    {"統香食品股份有限公司", "統香食品", "統香", "TX", "1", "01", "04", "04", 2, 0, {"01001001", "01001002", "01002001", "01002002", "01003001", "01004001"}},
    {"永昌日用品有限公司", "永昌日用", "永昌", "YC", "2", "03", "06", "05", 0, 1, {"03001001", "03001002", "03002001", "03002002", "03003001", "03003002"}},
    {"大成飲料股份有限公司", "大成飲料", "大成", "DC", "1", "02", "04", "04", 1, 0, {"02001001", "02001002", "02002001", "02003001"}},
    {"金穗米業有限公司", "金穗米業", "金穗", "JS", "3", "04", "06", "05", 2, 0, {"04001001", "01003002"}},
    {"清淨家用品股份有限公司", "清淨家用", "清淨", "QJ", "1", "03", "05", "04", 0, 1, {"03001001", "03002001", "03003001", "03003002"}},
    {"福和生鮮物流有限公司", "福和生鮮", "福和", "FH", "3", "04", "06", "05", 1, 1, {"04002001", "04002002"}},
};

// Vendors the stores buy from that are not members of the platform: their slips reach nobody.
const SupplierDef kOutsiders[] = {
    {"順發商行", "順發商行", "順發", "SF", "2", "01", "06", "05", 0, 0, {"01002001", "02001001", "03002001"}},
    {"萬家香食品行", "萬家香", "萬家", "WJ", "2", "01", "06", "05", 1, 0, {"01003001", "01004001"}},
};

const char *const kSurnames[] = {"陳", "林", "黃", "張", "李", "王", "吳", "劉",
                                 "蔡", "楊", "許", "鄭", "謝", "郭", "洪"};
const char *const kGivenNames[] = {"志明", "美玲", "淑芬", "建宏", "雅婷", "俊傑", "怡君", "家豪",
                                   "佩珊", "宗翰", "欣怡", "冠宇", "靜宜", "承恩", "雅雯", "文雄"};

const char *const kOrderRemarks[] = {"請於上午十點前送達", "週日公休請勿送貨", "缺貨請先來電告知",
                                     "請附出貨單二聯", "促銷檔期商品請優先出貨"};
const char *const kReturnRemarks[] = {"效期將近退回", "包裝破損退回", "品質不良退回", "滯銷品退回"};
const char *const kInquiryRemarks[] = {"請報本週最新價格", "請附報價有效期限", "請回覆可供貨數量"};

struct ProgramDef
{
    const char *id;
    const char *title;
    bool controlled;
};
const ProgramDef kPrograms[] = {
    {"oe021", "客戶訂單查詢/取單(含退貨單)", false},
    {"oe022", "客戶訂單或退貨單明細列印", false},
    {"oe023", "客戶訂單相關報表列印", false},
    {"oe025", "請款單輸入維護", true},
    {"oe026", "請款對帳審核進度查詢", false},
    {"oe028", "請款單網路批次郵寄", false},
    {"oe030", "補貨建議表", false},
    {"oe031", "補貨建議單列印", false},
    {"oe032", "補貨建議單維護", true},
    {"oe033", "28天銷售資料查詢", false},
    {"oe035", "廠商單品-銷售、庫存一覽表", false},
    {"oe036", "廠商單品銷售排行榜", false},
    {"oe037", "月份銷售資料查詢", false},
    {"oe039", "即時銷售量查詢", false},
    {"oe040", "客戶單品報價輸入", true},
    {"oe041", "新單品資料報價表", false},
    {"oe042", "客戶廠商單品基本資料查詢", false},
    {"oe060", "客戶詢價單取單、列印", false},
    {"oe062", "客戶詢價單列印", false},
    {"oe063", "客戶詢價單彙總報表列印", false},
    {"oe065", "客戶詢價單回報輸入", false},
    {"oe100", "取單密碼修改", true},
    {"oe101", "公司一般資料修正", true},
    {"oe102", "請款密碼修改", true},
    {"oe103", "公司註冊資料異動申請", false},
    {"oe628", "聯合採購配送單簽認", false},
};

// Every id type the common library knows; their descriptions come from the library itself.
const char kIdTypes[] = "!#$*+0123456789=@ABCDEFGHJKOPSUVXY[]~";

// clang-format on

// Names the document counters carry; "J" and "I" have none.
inline QString counterName(QChar code)
{
    // QChar is a class and cannot be switched on directly, hence unicode(). A code without a case
    // here gets a null string, not an error.
    switch (code.unicode()) {
    case 'P':
        return S("訂購單");
    case '4':
        return S("退貨單");
    case '0':
        return S("請購單");
    case 'S':
        return S("補貨建議單");
    case 'K':
        return S("扣款單");
    default:
        return QString();
    }
}

// ----- the generated platform ----------------------------------------------------------------

struct Company
{
    QString code;
    QString name;      // imbran.bran_name
    QString shortName; // imbran.bran_bname
    QString parent;
    QString storeType;
    QString compType;
    QString tradeType;
    QString area;
    QString circle;
    QString address;
    QString phone;
    QString fax;
    QString taxNo;
    QString mainBuyer;
};

// Links are indexes because m_stores is a growing QList: adding a store can move its elements and
// would leave pointers dangling. A head of -1 means no head store has been set and must not be
// used as an index.
struct Chain
{
    int def = 0;
    int head = -1;       // index in stores
    QList<int> branches; // indexes in stores
    QString companyName; // legal name printed as invoice buyer
};

// vendors and vendorItems run in parallel and must be extended together. With vendors {2, 5}, the
// items of vendor 5 are in vendorItems[1], not vendorItems[5].
struct Store
{
    Company company;
    int chain = 0;
    bool head = false;
    QList<int> vendors;            // vendor numbers this store buys from
    QList<int> memberVendors;      // those of platform members
    QList<QList<int>> vendorItems; // per entry of `vendors`: the store's items of that vendor
    QString buyer;                 // user id keying the store's slips
    QString lastUpload;            // HHMM of the store's last sales upload today
    int claimBeforeDays = 31;
    QString invoiceRule;
};

struct Supplier
{
    Company company;
    int def = 0;
    QList<int> vendors;
    QStringList pickupUsers;
};

// For a vendor outside the platform, supplier is -1 and cannot index m_suppliers, so check it
// first. The def pointer refers to a constant table entry; those tables exist once per source
// file, so compare entries by content and not by address.
struct Vendor
{
    QString number;
    int supplier = -1; // index in suppliers, -1 for a vendor outside the platform
    const SupplierDef *def = nullptr;
    int serial = 1;
    QString name;
    QString shortName;
    QString address;
    QString phone;
    QString fax;
    QString taxNo;
    int payDays = 30;
    QString transWay;
    QList<int> chains;
    QList<int> items;
};

// The numbers beside the names are their column widths. A bundle refers to its base item by index
// and -1 marks an ordinary item, so test bundleOf before using it.
struct Item
{
    QString number;
    QString name;      // 30
    QString shortName; // item_bname, 16
    QString longShort; // item_nbname, 20
    QString spec;
    QString unit;
    QString category;
    QString inquiryUnit;
    QString vendorArticle;
    double pack = 1;
    double price = 0;
    double cost = 0;
    int vendor = 0;
    int bundleOf = -1; // the item this one bundles
    int popularity = 1;
};

struct User
{
    QString id;
    QString password;
    QString company;
    QString kind;
    QString name;
    QString level;
    bool sa = false;
    bool readOnly = false;
    int maxLogins = 1;
    QString group;
    QString companyName;
    bool mailRegistered = true;
};

// What a store knows of one of its items, the same for every table that mentions it.
struct StoreItem
{
    double cost = 0;
    double discount = 1;
    double baseOrder = 1;
    double dailySales = 1;
    double stock = 0;
    double onTheWay = 0;
    int changedDaysAgo = 0;        // mod_date_1
    // Needs its own mark for none, because 0 already means changed today.
    int earlierChangeDaysAgo = -1; // mod_date_2, -1 = none
};

struct Line
{
    int item = 0;
    double qty = 0;
    double gift = 0;
    bool giftLine = false;
    double price = 0;
    double discount = 1;
    double reduction = 0;
    double amount = 0;
    double answerPrice = 0;
};

// The position of the slip's code in kSlipCodes is codeSlot, which also selects its number range:
// code '0' is slot 2, whose base is 500000. Both fields have to be set together, as do age and
// date, since age counts the days from date to the builder's today.
struct Slip
{
    qint64 index = 0;
    QChar code;
    int codeSlot = 0;
    int store = 0;
    int vendor = 0;
    int distributor = -1; // vendor number of the delivering company
    qint64 id = 0;
    int counter = 0;
    QString number;
    int age = 0; // days before today
    QDate date;
    QTime time;
    QDate wanted;
    bool picked = false;
    bool printed = false;
    bool closed = false;
    bool answered = false;
    bool received = false;
    bool turned = false;
    bool notified = false;
    bool cancelled = false;
    QDate pickDate;
    QTime pickTime;
    QString pickUser;
    QString buyer;
    QDate receiptDate;
    int department = 1;
    QString remark;
    QString remark2;
    std::vector<Line> lines;
    double net = 0;
    double tax = 0;
    double total = 0;
};

// Four separate characters without a closing zero, so this is not a C string. The position of each
// code is shared with kSlipCounterBase and the four-element counter arrays of the builder; a fifth
// code means widening all of them.
const char kSlipCodes[] = {'P', '4', '0', 'S'};
// Each slip type numbers from its own range, so a store's order, return, inquiry and suggestion slips
// never share a number: windows that join headers and lines by store and number alone stay exact.
const std::array<int, 4> kSlipCounterBase{0, 300000, 500000, 700000};
// Deduction and supplement slips of the stores' back office, numbered the same way.
constexpr int kDeductionBase = 800000;
// Deductions have room for 100000 numbers before they reach this base, and suggestion slips the
// same before 800000. A counter that outgrows its range would collide with the next one.
constexpr int kSupplementBase = 900000;

// Keeps the whole model in memory beside the write position, so one object serves one demo
// platform. The two databases are held by reference and the result by pointer; all three belong to
// the caller and must outlive the builder.
class DemoBuilder
{
public:
    DemoBuilder(const Db &central, const Db &credentials, const DemoOptions &options, DemoResult *result)
        : m_central(central), m_credentials(credentials), m_options(options), m_result(result)
    {
        // Read once and kept, so a run that crosses midnight still counts its ages from a single
        // day. An invalid date in the options means the current one.
        m_today = options.today.isValid() ? options.today : QDate::currentDate();
        m_seed = options.seed;
        m_scale = options.scale;
    }

    bool run(DbError *error);

private:
    // model
    void buildCompanies();
    void buildVendors();
    void buildItems();
    void buildStoreItems();
    void buildUsers();
    // Const and given nothing but two indexes, so it answers from the model and leaves it
    // unchanged; that is how several tables can ask for the same pair and agree.
    StoreItem storeItem(int store, int item) const;
    // Fills the caller's slip and moves the stream position on; false ends the pass. Since slips
    // are not stored, a writer that needs them again has to go back with resetSlips() first.
    bool nextSlip(Slip &slip);
    void resetSlips();
    QDateTime at(const QDate &date, const QTime &time) const { return QDateTime(date, time); }
    // Positive counts go into the past: roc(7) is a week ago and roc(-7) a week ahead.
    QString roc(int daysBefore) const { return rocDate(m_today.addDays(-daysBefore)); }
    QString address(Rng &r, int area, int city, const char *district) const;
    QString phone(Rng &r, int area) const;
    QString taxNumber(Rng &r) const;
    QString personName(Rng &r) const;
    QString password(Rng &r) const;

    // writing
    bool empty(const Db &db, const QString &table, DbError *error);
    bool done(TableWriter &w, DbError *error);
    TableWriter *open(const Db &db, const QString &table);

    bool writeCodes(DbError *error);
    bool writeCompanies(DbError *error);
    bool writeVendors(DbError *error);
    bool writeCatalogue(DbError *error);
    bool writeStoreItems(DbError *error);
    bool writeSales(DbError *error);
    bool writeSlips(DbError *error);
    bool writeNotices(DbError *error);
    bool writeReleasedSlips(DbError *error);
    bool writeSystem(DbError *error);
    bool writeUsers(DbError *error);
    bool writeCounters(DbError *error);

    const Db &m_central;
    const Db &m_credentials;
    DemoOptions m_options;
    DemoResult *m_result;
    QDate m_today;
    quint64 m_seed = 1;
    int m_scale = 1;

    QList<Chain> m_chains;
    QList<Store> m_stores;
    QList<int> m_branches;
    QList<Supplier> m_suppliers;
    QList<Vendor> m_vendors;
    QList<Item> m_items;
    QList<User> m_users;
    Company m_platform;
    QStringList m_nonStockCodes;

    // slip stream state
    qint64 m_slipTotal = 0;
    int m_span = 30;
    qint64 m_slipIndex = 0;
    std::array<qint64, 4> m_slipIds{};
    // The inner position is the slot in kSlipCodes, so the four slip types count independently.
    std::vector<std::array<int, 4>> m_slipCounters;
    // counters left behind for later numbering
    std::array<qint64, 4> m_lastSlipIds{};
    std::vector<std::array<int, 4>> m_lastSlipCounters;
    std::vector<int> m_deductionCounters; // per store
    std::vector<int> m_supplementCounters;
    int m_mailCounter = 0;

    // Owns one writer at a time. Replacing it destroys the previous one, so a raw pointer obtained
    // earlier must not be used after the next table is opened.
    std::unique_ptr<TableWriter> m_writer;
};


// Hides a return: the enclosing function must return bool and have a variable called error in
// scope. The variadic part lets the row's commas through, and do/while makes the whole a single
// statement that works after an unbraced if. As a macro it ignores the namespace around it.
#define DEMO_ADD(writer, ...)                                                                                \
    do {                                                                                                     \
        if (!(writer)->add({__VA_ARGS__}, error))                                                            \
            return false;                                                                                    \
    } while (false)

} // namespace ravo::admin::demobuild
