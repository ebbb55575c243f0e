#include "admin/DemoData.h"
#include "admin/DemoSalesInfo.h"

#include "foundation/library/ImLib.h"

#include "admin/RowSink.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

Q_LOGGING_CATEGORY(lcDemo, "ravo.demo", QtWarningMsg)

namespace ravo::admin {

// ---------------------------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------------------------

namespace demo {

QString rocDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    const int y = date.year() - 1911;
    const char text[7] = {
        char('0' + (y / 100) % 10),    char('0' + (y / 10) % 10),     char('0' + y % 10),
        char('0' + date.month() / 10), char('0' + date.month() % 10), char('0' + date.day() / 10),
        char('0' + date.day() % 10)};
    return QString::fromLatin1(text, 7);
}

QString rocYearMonth(const QDate &date)
{
    return rocDate(date).left(5);
}

QString slipTypeName(const QString &slipCode)
{
    if (slipCode == QLatin1String("P"))
        return QStringLiteral("訂購單");
    if (slipCode == QLatin1String("4"))
        return QStringLiteral("退貨單");
    if (slipCode == QLatin1String("0"))
        return QStringLiteral("詢價單");
    if (slipCode == QLatin1String("S"))
        return QStringLiteral("補貨建議單");
    return slipCode;
}

QString noticeSubject(const QString &storeShortName, const QString &slipCode, const QString &slipNo)
{
    return QStringLiteral("[%1] %2 %3 待取單").arg(storeShortName, slipTypeName(slipCode), slipNo);
}

QString noticeBody(const QString &storeCode, const QString &storeShortName, const QString &slipCode,
                   const QString &slipNo, const QString &slipDate, const QString &vendorNo, int lines,
                   double total)
{
    QStringList out;
    out << QStringLiteral("店碼：%1 %2").arg(storeCode, storeShortName)
        << QStringLiteral("單據類別：%1").arg(slipTypeName(slipCode))
        << QStringLiteral("單據號碼：%1").arg(slipNo) << QStringLiteral("單據日期：%1").arg(slipDate)
        << QStringLiteral("廠商編號：%1").arg(vendorNo) << QStringLiteral("明細筆數：%1").arg(lines);
    // An inquiry asks for prices, so it carries no amount of its own.
    if (slipCode != QLatin1String("0"))
        out << QStringLiteral("合計金額：%1").arg(QString::number(total, 'f', 0));
    out << QStringLiteral("請至 配銷通路平台 取單。");
    return out.join(QStringLiteral("\r\n"));
}

int ean13CheckDigit(const QString &first12)
{
    int sum = 0;
    for (int i = 0; i < 12 && i < first12.size(); ++i)
        sum += (first12.at(i).unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

namespace {

// A COPY occupies its connection until it ends; a second writer on the same connection would fail
// in an obscure way on PostgreSQL only, so it is refused everywhere.
QSet<QString> &busyConnections()
{
    static QSet<QString> busy;
    return busy;
}

// An empty text must stay an empty text: Qt binds a null QString as NULL on SQLite while COPY writes
// it as '', and the two engines would then differ.
const QString &emptyText()
{
    static const QString empty = QStringLiteral("");
    return empty;
}

bool internalError(DbError *error, const QString &table, const QString &text)
{
    if (error)
        *error = DbError{QStringLiteral("demo data: %1 (%2)").arg(text, table), QString(), QString(),
                         QStringLiteral("TableWriter")};
    return false;
}

} // namespace

TableWriter::TableWriter(const Db &db, const schema::Database *declared, const QString &table)
    : m_db(db), m_declared(declared), m_table(table)
{}

TableWriter::~TableWriter()
{
    if (m_started && !m_finished) {
        // Leave the connection usable for the caller's rollback.
        DbError ignored;
        m_sink->end(&ignored);
        busyConnections().remove(m_db.connectionName());
    }
}

bool TableWriter::start(std::initializer_list<Field> fields, DbError *error)
{
    const QString connection = m_db.connectionName();
    if (busyConnections().contains(connection))
        return internalError(error, m_table,
                             QStringLiteral("another bulk load is still open on the connection"));
    const QStringList present = m_db.columnsOf(m_table);
    if (present.isEmpty())
        return internalError(error, m_table, QStringLiteral("table missing from the database"));
    const schema::Table *declared = m_declared ? m_declared->table(m_table) : nullptr;

    QStringList columns;
    int index = 0;
    for (const Field &f : fields) {
        const QString name(f.name);
        m_names.emplace_back(f.name.data(), f.name.size());
        if (!present.contains(name)) {
            m_missing << name;
            ++index;
            continue;
        }
        Slot slot;
        slot.source = index++;
        if (const schema::Column *c = declared ? declared->column(name) : nullptr) {
            slot.type = c->type;
            slot.width = c->width;
            slot.declared = true;
        }
        columns << name;
        m_slots.push_back(slot);
    }
    // A column that refuses NULL and has no default still gets a value when no row names it.
    if (declared) {
        for (const schema::Column &c : declared->columns) {
            if (!c.notNull || !c.defaultSql.isEmpty() || columns.contains(c.name) ||
                !present.contains(c.name))
                continue;
            Slot slot;
            slot.type = c.type;
            slot.width = c.width;
            slot.declared = true;
            switch (c.type) {
            case schema::Type::Text:
            case schema::Type::Memo:
                slot.fixed = emptyText();
                break;
            case schema::Type::Timestamp:
                slot.fixed = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
                break;
            default:
                slot.fixed = 0;
            }
            columns << c.name;
            m_slots.push_back(slot);
        }
    }
    if (!m_missing.isEmpty())
        qCWarning(lcDemo).noquote() << "table" << m_table << "has no columns"
                                    << m_missing.join(QStringLiteral(", ")) << "- left out";
    if (columns.isEmpty())
        return internalError(error, m_table, QStringLiteral("none of the named columns exists"));
    m_row.resize(qsizetype(m_slots.size()));
    m_sink = makeRowSink(m_db);
    if (!m_sink->begin(m_table, columns, error))
        return false;
    busyConnections().insert(connection);
    m_started = true;
    return true;
}

QVariant TableWriter::fit(int slot, const QVariant &value) const
{
    const Slot &s = m_slots[size_t(slot)];
    if (!value.isValid())
        return value; // NULL
    if (!s.declared)
        return value.typeId() == QMetaType::QString && value.toString().isNull() ? QVariant(emptyText())
                                                                                 : value;
    switch (s.type) {
    case schema::Type::Text:
    case schema::Type::Memo: {
        if (value.typeId() == QMetaType::QString) {
            const QString &t = *static_cast<const QString *>(value.constData());
            if (t.isNull())
                return emptyText();
            if (s.width > 0 && t.size() > s.width)
                return t.left(s.width);
            return value;
        }
        QString t = value.typeId() == QMetaType::Double ? QString::number(value.toDouble(), 'g', 15)
                                                        : value.toString();
        if (s.width > 0 && t.size() > s.width)
            t.truncate(s.width);
        return t.isNull() ? emptyText() : t;
    }
    case schema::Type::Integer:
    case schema::Type::SmallInt:
        if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
            return value;
        return QVariant(value.toLongLong());
    case schema::Type::Real:
        if (value.typeId() == QMetaType::Double)
            return value;
        return QVariant(value.toDouble());
    case schema::Type::Timestamp:
        return value;
    }
    return value;
}

bool TableWriter::add(std::initializer_list<Field> fields, DbError *error)
{
    if (m_finished)
        return internalError(error, m_table, QStringLiteral("row added after the load ended"));
    if (!m_started) {
        if (!start(fields, error))
            return false;
    } else {
        if (fields.size() != m_names.size())
            return internalError(error, m_table, QStringLiteral("rows name different columns"));
        size_t i = 0;
        for (const Field &f : fields) {
            const QByteArray &n = m_names[i++];
            if (n.size() != f.name.size() || std::memcmp(n.constData(), f.name.data(), size_t(n.size())) != 0)
                return internalError(error, m_table, QStringLiteral("rows name different columns"));
        }
    }
    const Field *base = fields.begin();
    for (size_t k = 0; k < m_slots.size(); ++k) {
        const Slot &s = m_slots[k];
        m_row[qsizetype(k)] = s.source < 0 ? s.fixed : fit(int(k), base[s.source].value);
    }
    if (!m_sink->add(m_row, error))
        return false;
    ++m_rows;
    return true;
}

bool TableWriter::finish(DbError *error)
{
    if (!m_started || m_finished) {
        m_finished = true;
        return true;
    }
    m_finished = true;
    busyConnections().remove(m_db.connectionName());
    return m_sink->end(error);
}

} // namespace demo

// ---------------------------------------------------------------------------------------------
// The demo platform
// ---------------------------------------------------------------------------------------------

namespace {

using demo::Field;
using demo::rocDate;
using demo::rocYearMonth;
using demo::TableWriter;

const QString kCentralCompany = QStringLiteral("100000");
const QString kPlatformUser = QStringLiteral("u0100000");

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString pad(qint64 n, int width)
{
    return QString::number(n).rightJustified(width, QLatin1Char('0'));
}

double round2(double v)
{
    return std::round(v * 100.0) / 100.0;
}

double round0(double v)
{
    return std::round(v);
}

// splitmix64: small, fast and the same on every platform; the demo never touches std:: distributions.
quint64 mix64(quint64 z)
{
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
    Rng(quint64 seed, quint64 stream, quint64 index = 0)
        : m_state(mix64(mix64(seed ^ (stream * 0xD1B54A32D192ED03ull)) ^ (index * 0x9E3779B97F4A7C15ull)))
    {}
    quint64 next()
    {
        m_state += 0x9E3779B97F4A7C15ull;
        quint64 z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    int range(int lo, int hi) { return hi <= lo ? lo : lo + below(hi - lo + 1); }
    bool percent(int p) { return below(100) < p; }

private:
    quint64 m_state;
};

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
    const char *type;
    const char *code;
    const char *name;
};
const CodeDef kCodes[] = {
    {"1", "01", "超級市場"},   {"1", "02", "量販店"},   {"1", "03", "便利商店"}, {"1", "04", "食品製造"},
    {"1", "05", "日用品製造"}, {"1", "06", "批發貿易"}, {"5", "01", "連鎖經營"}, {"5", "02", "加盟經營"},
    {"5", "03", "獨立經營"},   {"5", "04", "製造商"},   {"5", "05", "經銷商"},
};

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
const MiddleCategory kLargeCategories[] = {
    {"01", "食品"}, {"02", "飲料"}, {"03", "日用品"}, {"04", "米糧生鮮"}};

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
QString counterName(QChar code)
{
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

struct Chain
{
    int def = 0;
    int head = -1;       // index in stores
    QList<int> branches; // indexes in stores
    QString companyName; // legal name printed as invoice buyer
};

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

const char kSlipCodes[] = {'P', '4', '0', 'S'};
// Each slip type numbers from its own range, so a store's order, return, inquiry and suggestion slips
// never share a number: windows that join headers and lines by store and number alone stay exact.
const std::array<int, 4> kSlipCounterBase{0, 300000, 500000, 700000};
// Deduction and supplement slips of the stores' back office, numbered the same way.
constexpr int kDeductionBase = 800000;
constexpr int kSupplementBase = 900000;

class DemoBuilder
{
public:
    DemoBuilder(const Db &central, const Db &credentials, const DemoOptions &options, DemoResult *result)
        : m_central(central), m_credentials(credentials), m_options(options), m_result(result)
    {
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
    StoreItem storeItem(int store, int item) const;
    bool nextSlip(Slip &slip);
    void resetSlips();
    QDateTime at(const QDate &date, const QTime &time) const { return QDateTime(date, time); }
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
    std::vector<std::array<int, 4>> m_slipCounters;
    // counters left behind for later numbering
    std::array<qint64, 4> m_lastSlipIds{};
    std::vector<std::array<int, 4>> m_lastSlipCounters;
    std::vector<int> m_deductionCounters; // per store
    std::vector<int> m_supplementCounters;
    int m_mailCounter = 0;

    std::unique_ptr<TableWriter> m_writer;
};

// ----- model ----------------------------------------------------------------------------------

QString DemoBuilder::address(Rng &r, int area, int city, const char *district) const
{
    const AreaDef &a = kAreas[area];
    return S(a.cities[city]) + S(district) + S(kRoads[r.below(int(std::size(kRoads)))]) +
           S(kSections[r.below(int(std::size(kSections)))]) + QString::number(r.range(1, 399)) + S("號");
}

QString DemoBuilder::phone(Rng &r, int area) const
{
    return QString::fromLatin1(kAreas[area].phone) + QLatin1Char('-') + QString::number(r.range(22000000, 29999999));
}

// An 8-digit business number that passes the published check (weights 1,2,1,2,1,2,4,1).
QString DemoBuilder::taxNumber(Rng &r) const
{
    static const int weights[] = {1, 2, 1, 2, 1, 2, 4, 1};
    for (;;) {
        QString digits = pad(r.range(1000000, 9999999), 7);
        for (int last = 0; last <= 9; ++last) {
            const QString candidate = digits + QString::number(last);
            int sum = 0;
            for (int i = 0; i < 8; ++i) {
                const int p = (candidate.at(i).unicode() - '0') * weights[i];
                sum += p / 10 + p % 10;
            }
            if (sum % 10 == 0)
                return candidate;
        }
    }
}

QString DemoBuilder::personName(Rng &r) const
{
    return S(kSurnames[r.below(int(std::size(kSurnames)))]) +
           S(kGivenNames[r.below(int(std::size(kGivenNames)))]);
}

// 6 characters, no three alike in a row, never one of the operator's default passwords.
QString DemoBuilder::password(Rng &r) const
{
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
    const int n = int(sizeof(alphabet)) - 1;
    QString out;
    while (out.size() < 6) {
        const QChar c = QLatin1Char(alphabet[r.below(n)]);
        if (out.size() >= 2 && out.at(out.size() - 1) == c && out.at(out.size() - 2) == c)
            continue;
        out += c;
    }
    return out;
}

void DemoBuilder::buildCompanies()
{
    Rng r(m_seed, StreamPlaces);
    m_platform.code = kCentralCompany;
    m_platform.name = S("凱泓宇商流協作平台");
    m_platform.shortName = S("平台中心");
    m_platform.parent = kCentralCompany;
    m_platform.storeType = QStringLiteral("9");
    m_platform.compType = QStringLiteral("06");
    m_platform.tradeType = QStringLiteral("01");
    m_platform.area = QStringLiteral("01");
    m_platform.circle = QStringLiteral("0101");
    m_platform.address = address(r, 0, 0, "松山區");
    m_platform.phone = phone(r, 0);
    m_platform.fax = phone(r, 0);
    m_platform.taxNo = taxNumber(r);
    m_platform.mainBuyer = kPlatformUser;

    const int chainCount = std::min<int>(int(std::size(kChains)), 3 + (m_scale - 1) / 20);
    for (int c = 0; c < chainCount; ++c) {
        const ChainDef &def = kChains[c];
        Chain chain;
        chain.def = c;
        chain.companyName = S(def.name) + S("股份有限公司");
        const int base = c < int(std::size(kBaseBranches)) ? kBaseBranches[c] : 3;
        const int branches = std::min(99, base + (m_scale - 1) / 8);
        for (int b = 0; b <= branches; ++b) {
            Rng rs(m_seed, StreamPlaces, quint64(c) * 1000 + quint64(b) + 1);
            Store store;
            store.chain = c;
            store.head = b == 0;
            Company &co = store.company;
            co.code = S(def.code4) + pad(b, 2);
            const AreaDef &area = kAreas[def.area];
            const int city = (b + c) % 2;
            const char *district = area.districts[city][(b * 3 + c) % 7];
            QString districtName = S(district);
            districtName.chop(1); // "中山區" -> "中山"
            if (store.head) {
                co.name = S(def.name) + S("總公司");
                co.shortName = S(def.shortName) + S("總部");
                co.parent = co.code;
                co.storeType = S(def.storeType);
                co.mainBuyer = QStringLiteral("u0") + co.code;
            } else {
                co.name = S(def.name) + districtName + S("店");
                co.shortName = S(def.shortName) + districtName;
                co.parent = S(def.code4) + QStringLiteral("00");
                co.storeType = b % 5 == 4   ? QStringLiteral("4")
                               : b % 7 == 6 ? QStringLiteral("5")
                                            : QStringLiteral("3");
                co.mainBuyer = QStringLiteral("u1") + co.code;
            }
            co.compType = S(def.compType);
            co.tradeType = S(def.tradeType);
            co.area = S(area.code);
            co.circle = S(kCircles[(def.area * 3 + b) % int(std::size(kCircles))].code);
            co.address = address(rs, def.area, city, district);
            co.phone = phone(rs, def.area);
            co.fax = phone(rs, def.area);
            co.taxNo = taxNumber(rs);
            store.buyer = co.mainBuyer;
            store.lastUpload =
                pad(rs.range(9, 17), 2) + (rs.percent(50) ? QStringLiteral("00") : QStringLiteral("30"));
            // The third group lets suppliers claim only around the turn of the month and wants the
            // invoice closed before a delivery may be claimed.
            store.claimBeforeDays = c == 2 ? 5 : 31;
            store.invoiceRule = c == 2 ? QStringLiteral("N") : QStringLiteral("Y");
            const int index = int(m_stores.size());
            m_stores << store;
            if (store.head)
                chain.head = index;
            else {
                chain.branches << index;
                m_branches << index;
            }
        }
        m_chains << chain;
    }

    const int supplierCount = std::min<int>(int(std::size(kSuppliers)), 2 + (m_scale - 1) / 25);
    for (int s = 0; s < supplierCount; ++s) {
        const SupplierDef &def = kSuppliers[s];
        Rng rs(m_seed, StreamPlaces, 100000 + quint64(s));
        Supplier sup;
        sup.def = s;
        Company &co = sup.company;
        co.code = QStringLiteral("2000") + pad(s + 1, 1) + QStringLiteral("0");
        co.name = S(def.name);
        co.shortName = S(def.shortName);
        co.parent = co.code;
        co.storeType = QStringLiteral("0");
        co.compType = S(def.compType);
        co.tradeType = S(def.tradeType);
        co.area = S(kAreas[def.area].code);
        co.circle = S(kCircles[(def.area * 3 + s) % int(std::size(kCircles))].code);
        co.address = address(rs, def.area, def.city, kAreas[def.area].districts[def.city][s % 7]);
        co.phone = phone(rs, def.area);
        co.fax = phone(rs, def.area);
        co.taxNo = taxNumber(rs);
        co.mainBuyer = QStringLiteral("u0") + co.code;
        sup.pickupUsers << QStringLiteral("u0") + co.code << QStringLiteral("u1") + co.code;
        m_suppliers << sup;
    }
}

void DemoBuilder::buildVendors()
{
    const int perSupplier = std::min(9, 3 + (m_scale - 1) / 33);
    for (int s = 0; s < m_suppliers.size(); ++s) {
        Supplier &sup = m_suppliers[s];
        for (int v = 1; v <= perSupplier; ++v) {
            Vendor vendor;
            vendor.number = sup.company.code + pad(v, 2);
            vendor.supplier = s;
            vendor.def = &kSuppliers[sup.def];
            vendor.serial = v;
            vendor.name = sup.company.name;
            vendor.shortName = v == 1 ? sup.company.shortName : sup.company.shortName + QString::number(v);
            vendor.address = sup.company.address;
            vendor.phone = sup.company.phone;
            vendor.fax = sup.company.fax;
            vendor.taxNo = sup.company.taxNo;
            sup.vendors << int(m_vendors.size());
            m_vendors << vendor;
        }
    }
    const int outsiders = std::min<int>(int(std::size(kOutsiders)), 1 + (m_scale - 1) / 50);
    for (int o = 0; o < outsiders; ++o) {
        Rng r(m_seed, StreamPlaces, 200000 + quint64(o));
        const SupplierDef &def = kOutsiders[o];
        Vendor vendor;
        vendor.number = QStringLiteral("3000") + pad(o + 1, 1) + QStringLiteral("001");
        vendor.def = &def;
        vendor.name = S(def.name);
        vendor.shortName = S(def.shortName);
        vendor.address = address(r, def.area, def.city, kAreas[def.area].districts[def.city][o % 7]);
        vendor.phone = phone(r, def.area);
        vendor.fax = phone(r, def.area);
        vendor.taxNo = taxNumber(r);
        m_vendors << vendor;
    }

    // Which store groups buy from which vendor number: members reach about two groups in three,
    // outsiders sell to everyone.
    for (int v = 0; v < m_vendors.size(); ++v) {
        Vendor &vendor = m_vendors[v];
        Rng r(m_seed, StreamLinks, quint64(v));
        vendor.payDays = std::array<int, 4>{30, 45, 60, 30}[size_t(r.below(4))];
        vendor.transWay = r.percent(80)   ? QStringLiteral("P")
                          : r.percent(50) ? QStringLiteral("E")
                                          : QStringLiteral("S");
        for (int c = 0; c < m_chains.size(); ++c) {
            const bool serves = vendor.supplier < 0 || (v + c) % 3 != 2 || c == v % m_chains.size();
            if (serves)
                vendor.chains << c;
        }
        for (int c : std::as_const(vendor.chains)) {
            const Chain &chain = m_chains[c];
            QList<int> members{chain.head};
            members << chain.branches;
            for (int st : std::as_const(members)) {
                m_stores[st].vendors << v;
                if (vendor.supplier >= 0)
                    m_stores[st].memberVendors << v;
            }
        }
    }
}

void DemoBuilder::buildItems()
{
    static const int kItemsPerVendor = 16;
    for (int v = 0; v < m_vendors.size(); ++v) {
        Vendor &vendor = m_vendors[v];
        int categories = 0;
        while (categories < 6 && vendor.def->categories[categories])
            ++categories;
        const QString brand = S(vendor.def->brand);
        const QString brandLong = vendor.shortName.left(4);
        for (int k = 0; k < kItemsPerVendor; ++k) {
            Rng r(m_seed, StreamItems, quint64(v) * 64 + quint64(k));
            Item item;
            item.vendor = v;
            const QString twelve =
                QStringLiteral("471") + pad(1001 + v * 7, 4) + pad(k * 37 + 100 + (v % 10) * 3000, 5);
            item.number = twelve + QString::number(demo::ean13CheckDigit(twelve));
            item.vendorArticle =
                S(vendor.def->letters) + QLatin1Char('-') + pad(vendor.serial, 1) + pad(100 + k, 3);
            item.popularity = r.range(1, 20);
            if (k == kItemsPerVendor - 1 && !vendor.items.isEmpty()) {
                // The last item of every vendor number is a three-pack of its first.
                const int component = vendor.items.first();
                const Item &c = m_items[component];
                item.bundleOf = component;
                item.category = c.category;
                item.inquiryUnit = c.inquiryUnit;
                item.shortName = (c.shortName.left(12) + S("3入組"));
                item.longShort = (c.longShort.left(16) + S("3入組"));
                item.name = c.name.left(24) + S(" 3入組");
                item.spec = S("3入");
                item.unit = S("組");
                item.pack = 8;
                item.price = round0(c.price * 3 * 0.9);
                item.cost = round2(c.cost * 3 * 0.92);
            } else {
                const SmallCategory &cat = [&]() -> const SmallCategory & {
                    const QString code = S(vendor.def->categories[(k + vendor.serial) % categories]);
                    for (const SmallCategory &sc : kSmallCategories)
                        if (code == QLatin1String(sc.code))
                            return sc;
                    return kSmallCategories[0];
                }();
                const QString product = S(cat.products[(k / categories + vendor.serial) % 6]);
                item.spec = S(cat.specs[(k + v) % 3]);
                item.category = S(cat.code);
                item.unit = S(cat.unit);
                item.inquiryUnit = S(cat.inquiryUnit);
                item.pack = cat.pack;
                item.shortName = brand + product;
                item.longShort = brandLong + product;
                item.name = brandLong + product + QLatin1Char(' ') + item.spec;
                item.price = r.range(cat.priceLow, cat.priceHigh);
                item.cost = round2(item.price * (62 + r.below(19)) / 100.0);
            }
            vendor.items << int(m_items.size());
            m_items << item;
        }
    }
    // In-store codes (bags, service charges) are sold but never stocked.
    m_nonStockCodes << QStringLiteral("2000000000015") << QStringLiteral("2000000000022");
    if (!m_vendors.isEmpty() && m_vendors.first().items.size() > 14)
        m_nonStockCodes << m_items[m_vendors.first().items.at(14)].number;
}

void DemoBuilder::buildStoreItems()
{
    for (int s : std::as_const(m_branches)) {
        Store &store = m_stores[s];
        for (int v : std::as_const(store.vendors)) {
            QList<int> carried;
            for (int it : std::as_const(m_vendors[v].items)) {
                const Item &item = m_items[it];
                Rng r(m_seed, StreamCarry, quint64(s) * 65536 + quint64(it));
                bool carry = r.percent(85);
                if (item.bundleOf >= 0)
                    carry = carry && carried.contains(item.bundleOf);
                if (carry)
                    carried << it;
            }
            store.vendorItems << carried;
        }
    }
    for (int s = 0; s < m_stores.size(); ++s)
        if (m_stores[s].head)
            for (int i = 0; i < m_stores[s].vendors.size(); ++i)
                m_stores[s].vendorItems << QList<int>();
}

StoreItem DemoBuilder::storeItem(int store, int item) const
{
    Rng r(m_seed, StreamStoreItem, quint64(store) * 65536 + quint64(item));
    const Item &it = m_items[item];
    StoreItem si;
    si.cost = round2(it.cost * (97 + r.below(6)) / 100.0);
    si.discount = r.percent(10) ? 0.95 : 1.0;
    si.baseOrder = r.percent(50) ? it.pack : it.pack >= 12 ? it.pack / 2 : 1;
    si.dailySales = it.popularity * (50 + r.below(101)) / 100.0;
    si.stock = round0(r.range(0, int(3 * it.pack)) + si.dailySales * 3);
    si.onTheWay = r.percent(20) ? it.pack : 0;
    // One item in ten has not changed for years, so the replenishment table passes it over.
    if (r.percent(10)) {
        si.changedDaysAgo = r.range(700, 900);
    } else {
        si.changedDaysAgo = r.range(1, 400);
        if (r.percent(50))
            si.earlierChangeDaysAgo = r.range(401, 800);
    }
    return si;
}

void DemoBuilder::buildUsers()
{
    auto add = [this](const QString &id, const QString &company, const QString &companyName,
                      const QString &kind, const QString &level, const QString &group) -> User & {
        Rng people(m_seed, StreamPeople, quint64(m_users.size()));
        Rng secrets(m_seed, StreamPasswords, quint64(m_users.size()));
        User u;
        u.id = id;
        u.company = company;
        u.companyName = companyName;
        u.kind = kind;
        u.level = level;
        u.group = group;
        u.name = personName(people);
        u.password = password(secrets);
        u.mailRegistered = !people.percent(15);
        m_users << u;
        return m_users.last();
    };
    User &admin = add(kPlatformUser, kCentralCompany, m_platform.name, QStringLiteral("store"),
                      QStringLiteral("1"), S("平台"));
    admin.name = S("平台管理員");
    admin.sa = true;
    admin.mailRegistered = true;
    for (const Supplier &sup : std::as_const(m_suppliers)) {
        const Company &co = sup.company;
        User &boss = add(QStringLiteral("u0") + co.code, co.code, co.name, QStringLiteral("supplier"),
                         QStringLiteral("1"), S("供應商"));
        boss.maxLogins = 2;
        add(QStringLiteral("u1") + co.code, co.code, co.name, QStringLiteral("supplier"), QStringLiteral("2"),
            S("供應商"));
        User &clerk = add(QStringLiteral("u2") + co.code, co.code, co.name, QStringLiteral("supplier"),
                          QStringLiteral("3"), S("供應商"));
        clerk.readOnly = true;
    }
    for (const Chain &chain : std::as_const(m_chains)) {
        const Company &head = m_stores[chain.head].company;
        add(QStringLiteral("u0") + head.code, head.code, head.name, QStringLiteral("store"),
            QStringLiteral("1"), S("門市"));
        for (int b : chain.branches) {
            const Company &co = m_stores[b].company;
            add(QStringLiteral("u1") + co.code, co.code, co.name, QStringLiteral("store"),
                QStringLiteral("2"), S("門市"));
        }
    }
}

// ----- slips ----------------------------------------------------------------------------------

void DemoBuilder::resetSlips()
{
    m_slipIndex = 0;
    m_slipIds.fill(0);
    m_slipCounters.assign(size_t(m_stores.size()), kSlipCounterBase);
}

// The slips of the demo, oldest first; every call of a pass yields the same sequence.
bool DemoBuilder::nextSlip(Slip &slip)
{
    for (;;) {
        if (m_slipIndex >= m_slipTotal)
            return false;
        const qint64 index = m_slipIndex++;
        Rng r(m_seed, StreamSlip, quint64(index));
        std::vector<Line> lines = std::move(slip.lines);
        lines.clear();
        slip = Slip{};
        slip.lines = std::move(lines);
        slip.index = index;
        slip.age = m_span - 1 - int(index * m_span / m_slipTotal);
        slip.date = m_today.addDays(-slip.age);
        slip.time = QTime(8, 0).addSecs(r.below(11 * 3600));
        slip.store = m_branches[r.below(int(m_branches.size()))];
        const Store &store = m_stores[slip.store];
        const int roll = r.below(100);
        slip.codeSlot = roll < 55 ? 0 : roll < 70 ? 1 : roll < 85 ? 2 : 3;
        slip.code = QLatin1Char(kSlipCodes[slip.codeSlot]);
        // Suggestion slips come from suppliers, so only from members of the platform.
        const QList<int> &candidates = slip.code == QLatin1Char('S') ? store.memberVendors : store.vendors;
        if (candidates.isEmpty())
            continue;
        int pick = r.below(int(candidates.size()));
        int vendorSlot = -1;
        for (int tries = 0; tries < candidates.size(); ++tries) {
            const int v = candidates.at((pick + tries) % candidates.size());
            const int slot = int(store.vendors.indexOf(v));
            if (!store.vendorItems.at(slot).isEmpty()) {
                vendorSlot = slot;
                break;
            }
        }
        if (vendorSlot < 0)
            continue;
        slip.vendor = store.vendors.at(vendorSlot);
        const Vendor &vendor = m_vendors[slip.vendor];
        const bool member = vendor.supplier >= 0;

        slip.id = ++m_slipIds[size_t(slip.codeSlot)];
        slip.counter = ++m_slipCounters[size_t(slip.store)][size_t(slip.codeSlot)];
        slip.number = store.company.code + pad(slip.counter, 6);
        slip.wanted = slip.code == QLatin1Char('P') ? slip.date.addDays(r.range(2, 5)) : slip.date;
        slip.buyer = store.buyer;
        slip.department = r.range(1, 2);

        // Lines: a few distinct items of this vendor that the store carries.
        const QList<int> &items = store.vendorItems.at(vendorSlot);
        int wanted = 0;
        switch (slip.codeSlot) {
        case 0:
            wanted = r.range(8, 14);
            break;
        case 1:
            wanted = r.range(3, 9);
            break;
        case 2:
            wanted = r.range(6, 12);
            break;
        default:
            wanted = r.range(8, 14);
            break;
        }
        const int available = int(items.size());
        wanted = std::min(wanted, available);
        std::array<int, 32> chosen{};
        const int pool = std::min<int>(available, int(chosen.size()));
        for (int j = 0; j < pool; ++j)
            chosen[size_t(j)] = items.at(j);
        for (int j = 0; j < wanted && j < pool; ++j)
            std::swap(chosen[size_t(j)], chosen[size_t(j + r.below(pool - j))]);
        for (int j = 0; j < wanted && j < pool; ++j) {
            const int it = chosen[size_t(j)];
            const Item &item = m_items[it];
            const StoreItem si = storeItem(slip.store, it);
            Line line;
            line.item = it;
            switch (slip.codeSlot) {
            case 0:
                line.qty =
                    r.percent(70) ? item.pack * r.range(1, 3) : r.range(1, std::max(1, int(item.pack)));
                line.price = si.cost;
                line.discount = si.discount;
                line.reduction = r.percent(3) ? round0(line.qty * si.cost * 0.02) : 0;
                line.gift = r.percent(5) ? r.range(1, 6) : 0;
                break;
            case 1:
                line.qty = r.range(1, 12);
                line.price = si.cost;
                break;
            case 2:
                line.qty = r.range(1, 5) * 10;
                line.price = si.cost;
                line.answerPrice = round2(si.cost * (97 + r.below(9)) / 100.0);
                break;
            default:
                line.qty = si.baseOrder * r.range(1, 6);
                break;
            }
            if (slip.codeSlot <= 1)
                line.amount = round0(line.qty * line.price * line.discount - line.reduction);
            slip.net += line.amount;
            slip.lines.push_back(line);
        }
        // Now and then an order carries a free-goods line of another item.
        if (slip.codeSlot == 0 && wanted < pool && r.percent(3)) {
            Line gift;
            gift.item = chosen[size_t(wanted)];
            gift.giftLine = true;
            gift.gift = r.range(1, 12);
            gift.price = storeItem(slip.store, gift.item).cost;
            slip.lines.push_back(gift);
        }
        if (slip.codeSlot <= 1) {
            slip.tax = round0(slip.net * 0.05);
            slip.total = slip.net + slip.tax;
        }

        // What has happened to the slip since.
        const int age = slip.age;
        if (slip.codeSlot <= 2) {
            if (member) {
                const int chance = age >= 14 ? 50 : age >= 5 ? 30 : age >= 1 ? 5 : 0;
                slip.picked = r.percent(chance);
                if (slip.picked) {
                    const int delay = r.range(0, std::min(age, 3));
                    slip.pickDate = slip.date.addDays(delay);
                    slip.pickTime = delay == 0 ? slip.time.addSecs(r.range(600, 3600))
                                               : QTime(9, 0).addSecs(r.below(8 * 3600));
                    if (slip.pickTime < slip.time && delay == 0)
                        slip.pickTime = QTime(23, 59, 0);
                    slip.printed = r.percent(slip.codeSlot == 2 ? 60 : 80);
                    const Supplier &sup = m_suppliers[vendor.supplier];
                    slip.pickUser = sup.pickupUsers.at(r.below(int(sup.pickupUsers.size())));
                    if (slip.codeSlot == 0) {
                        slip.closed = age >= 10 && r.percent(50);
                        slip.received = slip.closed || (age >= 3 && r.percent(75));
                    } else if (slip.codeSlot == 1) {
                        slip.received = age >= 3 && r.percent(70);
                        slip.closed = slip.received && age >= 10 && r.percent(40);
                    } else {
                        slip.answered = r.percent(60);
                        slip.closed = slip.answered && age >= 10 && r.percent(50);
                    }
                } else {
                    // A store sometimes receives an order before the supplier took it, and now and then
                    // closes one that nobody collected.
                    slip.received = slip.codeSlot == 0 && age >= 7 && r.percent(5);
                    slip.closed = !slip.received && age >= 10 && r.percent(2);
                }
                slip.notified = !slip.picked && !slip.closed;
            } else {
                slip.closed = age >= 7 && r.percent(70);
            }
            if (slip.received) {
                const QDate from = slip.picked ? slip.pickDate : slip.date.addDays(1);
                slip.receiptDate = std::min(from.addDays(r.range(0, 2)), m_today);
            }
            if (slip.codeSlot == 0 && vendor.supplier == 0 && m_suppliers.size() >= 2 && r.percent(5)) {
                // A joint purchase: the second member delivers it and collects it through its own link.
                for (int dv : m_suppliers.at(1).vendors)
                    if (store.memberVendors.contains(dv)) {
                        slip.distributor = dv;
                        break;
                    }
            }
            if (slip.codeSlot == 0 && r.percent(20))
                slip.remark = S(kOrderRemarks[r.below(int(std::size(kOrderRemarks)))]);
            else if (slip.codeSlot == 1)
                slip.remark = S(kReturnRemarks[r.below(int(std::size(kReturnRemarks)))]);
            else if (slip.codeSlot == 2 && r.percent(60))
                slip.remark = S(kInquiryRemarks[r.below(int(std::size(kInquiryRemarks)))]);
            if (r.percent(10))
                slip.remark2 = S("聯絡人：") + store.company.phone;
        } else {
            const Supplier &sup = m_suppliers[vendor.supplier];
            slip.buyer = sup.pickupUsers.at(r.below(int(sup.pickupUsers.size())));
            slip.notified = r.percent(60); // msg_yn: the supplier told the store
            slip.turned = age >= 5 && r.percent(40);
            slip.cancelled = !slip.turned && r.percent(3);
        }
        return true;
    }
}

// ----- writing --------------------------------------------------------------------------------

bool DemoBuilder::empty(const Db &db, const QString &table, DbError *error)
{
    if (!db.tableExists(table))
        return true;
    const QString sql = db.dialect().isPostgreSQL() ? QStringLiteral("truncate table ") + table
                                                    : QStringLiteral("delete from ") + table;
    return db.run(sql, {}, error, "demo: empty table");
}

TableWriter *DemoBuilder::open(const Db &db, const QString &table)
{
    // The two databases never share a table name, so the declaration is found by name alone (the
    // credential tables may live in the central database when one connection serves both).
    const schema::Database *declared =
        schema::central().table(table) ? &schema::central() : &schema::credentials();
    m_writer = std::make_unique<TableWriter>(db, declared, table);
    return m_writer.get();
}

bool DemoBuilder::done(TableWriter &w, DbError *error)
{
    if (!w.finish(error))
        return false;
    m_result->rowCounts[w.table()] += w.rows();
    return true;
}

#define DEMO_ADD(writer, ...)                                                                                \
    do {                                                                                                     \
        if (!(writer)->add({__VA_ARGS__}, error))                                                            \
            return false;                                                                                    \
    } while (false)

bool DemoBuilder::writeCodes(DbError *error)
{
    const QDateTime stamp = at(m_today.addDays(-400), QTime(9, 0));
    const QString stampDate = roc(400);
    TableWriter *w = open(m_central, QStringLiteral("imcode"));
    for (const CodeDef &c : kCodes)
        DEMO_ADD(w, {"code_type", S(c.type)}, {"code_no", S(c.code)}, {"code_desc", S(c.name)});
    for (const AreaDef &a : kAreas)
        DEMO_ADD(w, {"code_type", QStringLiteral("6")}, {"code_no", S(a.code)}, {"code_desc", S(a.name)});
    DEMO_ADD(w, {"code_type", QStringLiteral("6")}, {"code_no", S(kEastArea[0])},
             {"code_desc", S(kEastArea[1])});
    for (const CircleDef &c : kCircles)
        DEMO_ADD(w, {"code_type", QStringLiteral("7")}, {"code_no", S(c.code)}, {"code_desc", S(c.name)});
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("sacomp"));
    for (const MiddleCategory &c : kLargeCategories)
        DEMO_ADD(w, {"compare_code", QStringLiteral("03")}, {"compare_no", S(c.code)},
                 {"compare_name", S(c.name)}, {"f_compare_no", QString()}, {"replace_date", stampDate},
                 {"replace_time", stamp});
    for (const MiddleCategory &c : kMiddleCategories)
        DEMO_ADD(w, {"compare_code", QStringLiteral("04")}, {"compare_no", S(c.code)},
                 {"compare_name", S(c.name)}, {"f_compare_no", S(c.code).left(2)},
                 {"replace_date", stampDate}, {"replace_time", stamp});
    for (const SmallCategory &c : kSmallCategories)
        DEMO_ADD(w, {"compare_code", QStringLiteral("05")}, {"compare_no", S(c.code)},
                 {"compare_name", S(c.name)}, {"f_compare_no", S(c.code).left(5)},
                 {"replace_date", stampDate}, {"replace_time", stamp});
    if (!done(*w, error))
        return false;

    // Category coefficients of the replenishment table: a few numbered values, and per category the
    // numbers that apply to it.
    static const double values[] = {1.0, 1.1, 1.2, 0.9, 1.05};
    w = open(m_central, QStringLiteral("sacval"));
    for (int i = 0; i < int(std::size(values)); ++i)
        DEMO_ADD(w, {"c_seq", i + 1}, {"c_value", values[i]});
    if (!done(*w, error))
        return false;
    w = open(m_central, QStringLiteral("sacvac"));
    int n = 0;
    for (const SmallCategory &c : kSmallCategories) {
        if (n++ % 2)
            continue;
        Rng r(m_seed, StreamControl, quint64(n));
        QString flags(99, QLatin1Char('N'));
        for (int p = 0; p < int(std::size(values)); ++p)
            if (r.percent(50))
                flags[p] = QLatin1Char('Y');
        DEMO_ADD(w, {"class_s", S(c.code)}, {"c_ctl", flags});
    }
    return done(*w, error);
}

bool DemoBuilder::writeCompanies(DbError *error)
{
    QList<const Company *> companies{&m_platform};
    for (const Supplier &s : std::as_const(m_suppliers))
        companies << &s.company;
    for (const Store &s : std::as_const(m_stores))
        companies << &s.company;

    TableWriter *w = open(m_central, QStringLiteral("imbran"));
    for (const Company *c : std::as_const(companies))
        DEMO_ADD(w, {"bran_comp", c->code}, {"bran_name", c->name}, {"bran_bname", c->shortName},
                 {"parent_comp", c->parent}, {"store_type", c->storeType}, {"comp_type", c->compType},
                 {"trade_type", c->tradeType}, {"area_code", c->area}, {"bran_addr", c->address},
                 {"bran_tel", c->phone}, {"bran_fax", c->fax}, {"main_buyer", c->mainBuyer});
    if (!done(*w, error))
        return false;

    // The portal checks the typed account against the business number kept with the company's
    // registration record; every company that has users carries one, with nothing pending.
    const QDateTime stamp = at(m_today.addDays(-200), QTime(10, 0));
    w = open(m_central, QStringLiteral("imfcty_ask"));
    for (const Company *c : std::as_const(companies)) {
        const bool supplier = c->storeType == QLatin1String("0");
        DEMO_ADD(w, {"comp_no", c->code}, {"comp_class", supplier ? QStringLiteral("1") : QString()},
                 {"class", QString()}, {"fcty_name", c->name}, {"fcty_bname", c->shortName},
                 {"comp_addr", c->address}, {"comp_tel", c->phone}, {"fax_no", c->fax}, {"unit_no", c->taxNo},
                 {"comp_type", c->compType}, {"trade_type", c->tradeType}, {"ord_addr", c->address},
                 {"ord_tel", c->phone}, {"invi_addr", c->address}, {"invi_tel", c->phone},
                 {"area_code", c->area}, {"circle_code", c->circle}, {"type1_upd", QString()},
                 {"type2_upd", QString()}, {"verify_ok", QString()}, {"start_using", QString()},
                 {"modify_time", stamp}, {"tax_no", c->taxNo}, {"old_tax_no", QString()});
    }
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("imfcty"));
    for (const Supplier &s : std::as_const(m_suppliers)) {
        const Company &c = s.company;
        const SupplierDef &def = kSuppliers[s.def];
        DEMO_ADD(w, {"comp_no", c.code}, {"comp_class", S(def.compClass)}, {"class", S(def.largeClass)},
                 {"fcty_name", c.name}, {"fcty_bname", c.shortName}, {"comp_addr", c.address},
                 {"comp_tel", c.phone}, {"fax_no", c.fax}, {"unit_no", c.taxNo}, {"comp_type", c.compType},
                 {"trade_type", c.tradeType}, {"ord_addr", c.address}, {"ord_tel", c.phone},
                 {"invi_addr", c.address}, {"invi_tel", c.phone}, {"area_code", c.area},
                 {"circle_code", c.circle}, {"mod_date", roc(200)});
    }
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("ssbran"));
    for (const Store &s : std::as_const(m_stores))
        DEMO_ADD(w, {"bran_comp", s.company.code}, {"before_days", s.claimBeforeDays}, {"after_date", 5},
                 {"ctrl_by_invo_yn", s.invoiceRule});
    return done(*w, error);
}

bool DemoBuilder::writeVendors(DbError *error)
{
    // Vendor masters: the platform's reference copy and every store's own.
    TableWriter *w = open(m_central, QStringLiteral("safcty"));
    auto vendorRow = [&](const QString &company, const Vendor &v) {
        return w->add({{"bran_comp", company},
                       {"fcty_no", v.number},
                       {"fcty_name", v.name},
                       {"fcty_bname", v.shortName},
                       {"ord_day", 7.0},
                       {"ready_day", 3.0},
                       {"comp_addr", v.address},
                       {"comp_tel", v.phone},
                       {"fax_no", v.fax},
                       {"pay_way", QStringLiteral("1")},
                       {"invi_type", QStringLiteral("2")},
                       {"trans_way", v.transWay},
                       {"pay_code", double(v.payDays)},
                       {"amt_addr", v.address + S("(會計部)")},
                       {"check_pu_dept", QString()},
                       {"obsolete", QString()}},
                      error);
    };
    for (const Vendor &v : std::as_const(m_vendors))
        if (!vendorRow(kCentralCompany, v))
            return false;
    for (const Store &s : std::as_const(m_stores))
        for (int v : s.vendors)
            if (!vendorRow(s.company.code, m_vendors[v]))
                return false;
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("fydept"));
    for (const Store &s : std::as_const(m_stores))
        for (int v : s.memberVendors) {
            const Vendor &vendor = m_vendors[v];
            DEMO_ADD(w, {"bran_comp", s.company.code}, {"fcty_no", vendor.number},
                     {"dept_no", QStringLiteral("01")}, {"dept_name", vendor.shortName + S("營業一部")},
                     {"pay_code", double(vendor.payDays)});
            DEMO_ADD(w, {"bran_comp", s.company.code}, {"fcty_no", vendor.number},
                     {"dept_no", QStringLiteral("02")}, {"dept_name", vendor.shortName + S("營業二部")},
                     {"pay_code", double(vendor.payDays + 15)});
        }
    if (!done(*w, error))
        return false;

    // Store links: the pick-up password is the last four characters of the store code; the claim
    // password is the operator's default except in the second group, whose links have none.
    w = open(m_central, QStringLiteral("fctycomp"));
    for (int si = 0; si < m_stores.size(); ++si) {
        const Store &s = m_stores[si];
        const QString creator = m_stores[m_chains[s.chain].head].company.mainBuyer;
        for (int v : s.memberVendors) {
            const Vendor &vendor = m_vendors[v];
            Rng r(m_seed, StreamLinks, 1000000 + quint64(si) * 1024 + quint64(v));
            const bool firstGroup = s.chain == 0;
            const bool sales = firstGroup || r.percent(85);
            const bool stock = firstGroup || r.percent(70);
            const bool mailing = firstGroup || r.percent(60);
            DEMO_ADD(w, {"bran_comp", s.company.code}, {"fcty_no", vendor.number},
                     {"comp_no", m_suppliers[vendor.supplier].company.code}, {"pwd", s.company.code.right(4)},
                     {"pwd2", s.chain == 1 ? QString() : QStringLiteral("52839406")},
                     {"create_user", creator}, {"create_date", roc(400)}, {"ctrl_code1", QString()},
                     {"ctrl_code2", QString()}, {"ctrl_code3", sales ? QStringLiteral("Y") : QString()},
                     {"ctrl_code4", stock ? QStringLiteral("Y") : QString()}, {"ctrl_code5", QString()},
                     {"ctrl_code6", QString()}, {"ctrl_code7", QString()}, {"ctrl_code8", QString()},
                     {"ctrl_code9", mailing ? QStringLiteral("Y") : QString()}, {"ctrl_code10", QString()},
                     {"same_addr_yn", QString()});
        }
    }
    if (!done(*w, error))
        return false;

    // The first member may hand its deliveries to the second.
    w = open(m_central, QStringLiteral("aldlvm"));
    if (m_suppliers.size() >= 2)
        DEMO_ADD(w, {"supp_comp_no", m_suppliers[0].company.code},
                 {"dlv_comp_no", m_suppliers[1].company.code});
    return done(*w, error);
}

bool DemoBuilder::writeCatalogue(DbError *error)
{
    TableWriter *w = open(m_central, QStringLiteral("imitem"));
    const QString created = roc(500);
    for (const Item &item : std::as_const(m_items))
        DEMO_ADD(w, {"bran_comp", kCentralCompany}, {"item_no", item.number}, {"class", item.category},
                 {"ct_class", item.category}, {"item_name", item.name}, {"item_bname", item.shortName},
                 {"item_nbname", item.longShort}, {"item_spec", item.spec}, {"unit_1", item.unit},
                 {"pack_qty1", item.pack}, {"pric", item.price}, {"stok_yn", QStringLiteral("Y")},
                 {"mod_date", created}, {"dist_yn", QStringLiteral("Y")}, {"tax_yn", QStringLiteral("Y")});
    // The stores' own masters of the items they carry.
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (const QList<int> &items : store.vendorItems)
            for (int it : items) {
                const Item &item = m_items[it];
                const bool stocked = !m_nonStockCodes.contains(item.number);
                DEMO_ADD(
                    w, {"bran_comp", store.company.code}, {"item_no", item.number}, {"class", item.category},
                    {"ct_class", item.category}, {"item_name", item.name}, {"item_bname", item.shortName},
                    {"item_nbname", item.longShort}, {"item_spec", item.spec}, {"unit_1", item.unit},
                    {"pack_qty1", item.pack}, {"pric", item.price},
                    {"stok_yn", stocked ? QStringLiteral("Y") : QStringLiteral("N")}, {"mod_date", created},
                    {"dist_yn", QStringLiteral("Y")}, {"tax_yn", QStringLiteral("Y")});
            }
    }
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("saupcf"));
    for (const QString &code : std::as_const(m_nonStockCodes))
        DEMO_ADD(w, {"pos_no", code});
    return done(*w, error);
}

bool DemoBuilder::writeStoreItems(DbError *error)
{
    TableWriter *w = open(m_central, QStringLiteral("saitfc"));
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (int slot = 0; slot < store.vendors.size(); ++slot)
            for (int it : store.vendorItems.at(slot)) {
                const Item &item = m_items[it];
                const StoreItem si = storeItem(s, it);
                const double net = si.cost * si.discount;
                DEMO_ADD(
                    w, {"bran_comp", store.company.code}, {"item_no", item.number},
                    {"fcty_no", m_vendors[store.vendors.at(slot)].number}, {"fcty_item", item.vendorArticle},
                    {"cost", si.cost}, {"dist", si.discount},
                    {"gross", item.price > 0 ? round2((item.price - net) / item.price * 100) : 0.0},
                    {"base_ord", si.baseOrder}, {"mod_date_1", roc(si.changedDaysAgo)},
                    {"mod_date_2", si.earlierChangeDaysAgo < 0 ? QString() : roc(si.earlierChangeDaysAgo)},
                    {"mod_date_3", QString()});
            }
    }
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("imbaln"));
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (const QList<int> &items : store.vendorItems)
            for (int it : items) {
                const StoreItem si = storeItem(s, it);
                DEMO_ADD(w, {"bran_comp", store.company.code}, {"item_no", m_items[it].number},
                         {"way_qty", si.onTheWay}, {"baln_qty", si.stock}, {"on_hand_qty", si.stock});
            }
    }
    return done(*w, error);
}

bool DemoBuilder::writeSales(DbError *error)
{
    const QString periodStart = roc(28);
    const QString periodEnd = roc(1);

    // 28-day sales with the ranks and scores the stores compute among their own items.
    TableWriter *w = open(m_central, QStringLiteral("powrsa"));
    struct Figures
    {
        int item;
        int vendor;
        double qty, amount, turnover, gross, grow, grossAmount, cross, saleScore, totalScore;
        int rQty, rAmount, rTurnover, rGross, rGrow, rGrossAmount, rCross, rSale, rTotal;
    };
    std::vector<Figures> figures;
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        figures.clear();
        for (int slot = 0; slot < store.vendors.size(); ++slot)
            for (int it : store.vendorItems.at(slot)) {
                const Item &item = m_items[it];
                const StoreItem si = storeItem(s, it);
                Rng r(m_seed, StreamStoreItem, 0x5A1E5000000ull + quint64(s) * 65536 + quint64(it));
                Figures f{};
                f.item = it;
                f.vendor = store.vendors.at(slot);
                f.qty = round0(si.dailySales * 28 * (80 + r.below(41)) / 100.0);
                f.amount = round0(f.qty * item.price);
                const double unitCost = si.cost * si.discount;
                f.gross = item.price > 0 ? round2((item.price - unitCost) / item.price * 100) : 0;
                f.grossAmount = round0(f.qty * (item.price - unitCost));
                f.turnover = round2(f.qty / (si.stock + 1));
                f.grow = round2((r.range(-300, 500)) / 10.0);
                f.cross = round2(f.gross * f.turnover / 100);
                figures.push_back(f);
            }
        const int n = int(figures.size());
        auto rankBy = [&](auto value, auto setRank) {
            std::vector<int> order(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                order[size_t(i)] = i;
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                const double va = value(figures[size_t(a)]), vb = value(figures[size_t(b)]);
                if (va != vb)
                    return va > vb;
                return m_items[figures[size_t(a)].item].number < m_items[figures[size_t(b)].item].number;
            });
            for (int rank = 0; rank < n; ++rank)
                setRank(figures[size_t(order[size_t(rank)])], rank + 1);
        };
        rankBy([](const Figures &f) { return f.qty; }, [](Figures &f, int r) { f.rQty = r; });
        rankBy([](const Figures &f) { return f.amount; }, [](Figures &f, int r) { f.rAmount = r; });
        rankBy([](const Figures &f) { return f.turnover; }, [](Figures &f, int r) { f.rTurnover = r; });
        rankBy([](const Figures &f) { return f.gross; }, [](Figures &f, int r) { f.rGross = r; });
        rankBy([](const Figures &f) { return f.grow; }, [](Figures &f, int r) { f.rGrow = r; });
        rankBy([](const Figures &f) { return f.grossAmount; }, [](Figures &f, int r) { f.rGrossAmount = r; });
        rankBy([](const Figures &f) { return f.cross; }, [](Figures &f, int r) { f.rCross = r; });
        // Scores: 100 for the best, falling evenly to the last; the total weighs sales, margin and turnover.
        auto score = [n](int rank) { return n <= 1 ? 100.0 : round2(100.0 * (n - rank) / (n - 1)); };
        for (Figures &f : figures) {
            f.saleScore = score(f.rAmount);
            f.totalScore =
                round2(0.4 * score(f.rAmount) + 0.3 * score(f.rGrossAmount) + 0.3 * score(f.rTurnover));
        }
        rankBy([](const Figures &f) { return f.saleScore; }, [](Figures &f, int r) { f.rSale = r; });
        rankBy([](const Figures &f) { return f.totalScore; }, [](Figures &f, int r) { f.rTotal = r; });
        for (const Figures &f : figures)
            DEMO_ADD(w, {"bran_comp", store.company.code}, {"item_no", m_items[f.item].number},
                     {"fcty_no", m_vendors[f.vendor].number}, {"start_date", periodStart},
                     {"end_date", periodEnd}, {"sale_qty", f.qty}, {"s_sale_qty", f.rQty},
                     {"sale_amt", f.amount}, {"s_sale_amt", f.rAmount}, {"turnover", f.turnover},
                     {"s_turnover", f.rTurnover}, {"gross", f.gross}, {"s_gross", f.rGross},
                     {"sale_grow", f.grow}, {"s_sale_grow", f.rGrow}, {"gross_amt", f.grossAmount},
                     {"s_gross_amt", f.rGrossAmount}, {"cross_pct", f.cross}, {"s_cross_pct", f.rCross},
                     {"sale_expt", f.saleScore}, {"s_sale_expt", f.rSale}, {"total_expt", f.totalScore},
                     {"s_total_expt", f.rTotal});
    }
    if (!done(*w, error))
        return false;

    // Monthly sales of the six months before this one.
    w = open(m_central, QStringLiteral("powrsb"));
    const QDate thisMonth(m_today.year(), m_today.month(), 1);
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (int slot = 0; slot < store.vendors.size(); ++slot)
            for (int it : store.vendorItems.at(slot)) {
                const StoreItem si = storeItem(s, it);
                Rng r(m_seed, StreamStoreItem, 0x3E55000000ull + quint64(s) * 65536 + quint64(it));
                for (int m = 6; m >= 1; --m) {
                    const QDate first = thisMonth.addMonths(-m);
                    const QDate last = first.addDays(first.daysInMonth() - 1);
                    const double qty =
                        round0(si.dailySales * first.daysInMonth() * (75 + r.below(51)) / 100.0);
                    DEMO_ADD(w, {"sale_ym", rocYearMonth(first)}, {"bran_comp", store.company.code},
                             {"item_no", m_items[it].number},
                             {"fcty_no", m_vendors[store.vendors.at(slot)].number},
                             {"start_date", rocDate(first)}, {"end_date", rocDate(last)}, {"sale_qty", qty});
                }
            }
    }
    if (!done(*w, error))
        return false;

    // Receipts per item: the latest has no next receipt date yet.
    w = open(m_central, QStringLiteral("chsabal"));
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (const QList<int> &items : store.vendorItems)
            for (int it : items) {
                Rng r(m_seed, StreamStoreItem, 0xC45A000000ull + quint64(s) * 65536 + quint64(it));
                const Item &item = m_items[it];
                const int latest = r.range(1, 10);
                const int earlier = latest + r.range(7, 20);
                DEMO_ADD(w, {"bran_comp", store.company.code}, {"item_no", item.number},
                         {"n_in_date", roc(latest)}, {"in_qty", item.pack * r.range(1, 4)},
                         {"slip_date", roc(earlier)});
                DEMO_ADD(w, {"bran_comp", store.company.code}, {"item_no", item.number},
                         {"n_in_date", r.percent(50) ? QVariant() : QVariant(QString())},
                         {"in_qty", item.pack * r.range(1, 4)}, {"slip_date", roc(latest)});
            }
    }
    if (!done(*w, error))
        return false;

    // Today's uploads up to each store's last upload time.
    w = open(m_central, QStringLiteral("saonli"));
    const QString today = roc(0);
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (const QList<int> &items : store.vendorItems)
            for (int it : items) {
                Rng r(m_seed, StreamStoreItem, 0x0471000000ull + quint64(s) * 65536 + quint64(it));
                if (!r.percent(60))
                    continue;
                const StoreItem si = storeItem(s, it);
                DEMO_ADD(w, {"bran_comp", store.company.code}, {"item_no", m_items[it].number},
                         {"datx", today}, {"last_hhmm", store.lastUpload},
                         {"sale_qty", double(r.range(1, std::max(1, int(si.dailySales * 0.6 + 1))))},
                         {"ctrl_num", 1});
            }
    }
    if (!done(*w, error))
        return false;

    // Bundles and their daily sales.
    w = open(m_central, QStringLiteral("sagift"));
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (const QList<int> &items : store.vendorItems)
            for (int it : items)
                if (m_items[it].bundleOf >= 0)
                    DEMO_ADD(w, {"bran_comp", store.company.code},
                             {"item_no", m_items[m_items[it].bundleOf].number},
                             {"new_item", m_items[it].number}, {"qty", 3.0});
    }
    if (!done(*w, error))
        return false;
    w = open(m_central, QStringLiteral("sasagi"));
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (const QList<int> &items : store.vendorItems)
            for (int it : items) {
                if (m_items[it].bundleOf < 0)
                    continue;
                Rng r(m_seed, StreamBundleSales, quint64(s) * 65536 + quint64(it));
                for (int d = 28; d >= 1; --d)
                    if (r.percent(60))
                        DEMO_ADD(w, {"bran_comp", store.company.code}, {"item_no", m_items[it].number},
                                 {"datx", roc(d)}, {"qty", double(r.range(1, 4))}, {"ctrl_num", 1});
            }
    }
    return done(*w, error);
}

bool DemoBuilder::writeSlips(DbError *error)
{
    TableWriter *w = open(m_central, QStringLiteral("epuslpm"));
    Slip slip;
    resetSlips();
    while (nextSlip(slip)) {
        const Store &store = m_stores[slip.store];
        const Vendor &vendor = m_vendors[slip.vendor];
        const bool order = slip.codeSlot == 0, ret = slip.codeSlot == 1, suggestion = slip.codeSlot == 3;
        const QString date = rocDate(slip.date);
        const QVariant none;
        const QString dlvComp = slip.distributor >= 0
                                    ? m_suppliers[m_vendors[slip.distributor].supplier].company.code
                                    : QString();
        const QString dlvVendor = slip.distributor >= 0 ? m_vendors[slip.distributor].number : QString();
        DEMO_ADD(
            w, {"bran_comp", store.company.code}, {"slip_code", QString(slip.code)}, {"slip_id", slip.id},
            {"slip_no", slip.number}, {"slip_date", date}, {"req_date", rocDate(slip.wanted)},
            {"fcty_no", vendor.number}, {"fcty_bname", vendor.shortName},
            {"bran_bname", store.company.shortName},
            {"fcty_dept_no", suggestion ? QString() : pad(slip.department, 2)},
            {"app_yymm", order || ret ? rocYearMonth(slip.date) : QString()}, {"remark", slip.remark},
            {"remark2", slip.remark2}, {"dlv_comp_no", dlvComp}, {"dlv_fcty_no", dlvVendor},
            {"nde_amt", slip.net}, {"de_pct", 0.0}, {"de_amt", 0.0}, {"com_price", 0.0}, {"allow_amt", 0.0},
            {"tax_amt", slip.tax}, {"total_amt", slip.total}, {"cut_amt", 0.0},
            {"print_ok", slip.printed ? QStringLiteral("Y") : QString()},
            {"get_date", slip.picked ? QVariant(rocDate(slip.pickDate)) : none},
            {"get_user", slip.picked ? QVariant(slip.pickUser) : none},
            {"get_time", slip.picked ? QVariant(at(slip.pickDate, slip.pickTime)) : none},
            {"close_yn", slip.closed ? QStringLiteral("Y") : QString()}, {"buyer", slip.buyer},
            {"turn_ok", slip.turned ? QStringLiteral("Y") : QString()},
            {"cancel_yn", slip.cancelled ? QStringLiteral("Y") : QString()},
            {"recv_addr", store.company.address}, {"verify_ok", suggestion ? QString() : QStringLiteral("Y")},
            {"verify_user", suggestion ? QString() : slip.buyer},
            {"verify_date", suggestion ? QString() : date}, {"trans_yn", QString()}, {"old_no", QString()},
            {"special_yn", QString()}, {"reprint_cnt", slip.printed && slip.index % 7 == 0 ? 1 : 0},
            {"pay_day", suggestion ? 0 : vendor.payDays}, {"invi_type", QStringLiteral("2")},
            {"ally_yn", slip.distributor >= 0 ? QStringLiteral("Y") : QString()},
            {"msg_yn", suggestion && slip.notified ? QStringLiteral("Y") : QString()});
    }
    m_lastSlipIds = m_slipIds;
    m_lastSlipCounters = m_slipCounters;
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("epuslip"));
    resetSlips();
    while (nextSlip(slip)) {
        const Store &store = m_stores[slip.store];
        const Vendor &vendor = m_vendors[slip.vendor];
        const QString date = rocDate(slip.date);
        const QString code(slip.code);
        const bool inquiry = slip.codeSlot == 2, suggestion = slip.codeSlot == 3;
        const QVariant none;
        int seq = 0;
        for (const Line &line : slip.lines) {
            const Item &item = m_items[line.item];
            const double net = round2(line.price * line.discount);
            const bool answered = inquiry && slip.answered;
            DEMO_ADD(w, {"bran_comp", store.company.code}, {"slip_code", code}, {"slip_id", slip.id},
                     {"slip_seq", ++seq}, {"slip_no", slip.number}, {"slip_date", date},
                     {"src_yy", QString()}, {"src_slip_no", QString()}, {"src_slip_seq", 0},
                     {"fcty_no", vendor.number}, {"item_no", item.number}, {"item_name", item.name},
                     {"item_bname", item.shortName}, {"item_nbname", item.longShort},
                     {"item_spec", item.spec}, {"unit_1", item.unit}, {"pack_qty1", item.pack},
                     {"class", item.category}, {"fcty_item", item.vendorArticle}, {"sug_qty", line.qty},
                     {"in_amt", suggestion ? 0.0 : line.price}, {"dist", suggestion ? 1.0 : line.discount},
                     {"down_price", line.reduction},
                     {"sub_amt", answered ? round0(line.qty * line.answerPrice) : line.amount},
                     {"act_qty", slip.received ? line.qty : 0.0}, {"sent_qty", line.gift},
                     {"retr_qty", slip.codeSlot == 1 ? line.qty : 0.0}, {"pric", item.price},
                     {"cost", suggestion ? 0.0 : net},
                     {"gross",
                      suggestion || item.price <= 0 ? 0.0 : round2((item.price - net) / item.price * 100)},
                     {"recv_date", slip.codeSlot == 0 ? rocDate(slip.wanted) : QString()},
                     {"print_yn", slip.printed ? QStringLiteral("Y") : QString()}, {"buyer", slip.buyer},
                     {"sent_yn", line.giftLine ? QStringLiteral("Y") : QString()}, {"old_no", QString()},
                     {"turnd_ok", slip.turned ? QStringLiteral("Y") : QString()}, {"promotion_yn", QString()},
                     {"item_spec_2", inquiry ? item.spec + S("裝") : QString()},
                     {"unit_m", inquiry ? item.inquiryUnit : QString()},
                     {"new_in_amt", answered ? QVariant(line.answerPrice) : none},
                     {"issue_qty", answered ? QVariant(line.qty) : none},
                     {"new_unit_m", answered ? QVariant(item.inquiryUnit) : none});
        }
    }
    return done(*w, error);
}

bool DemoBuilder::writeNotices(DbError *error)
{
    TableWriter *w = open(m_central, QStringLiteral("msg"));
    Slip slip;
    resetSlips();
    // The stores' notices of slips still waiting for their supplier.
    while (nextSlip(slip)) {
        if (!slip.notified || slip.codeSlot > 2)
            continue;
        const Store &store = m_stores[slip.store];
        const Vendor &vendor = m_vendors[slip.vendor];
        const QString code(slip.code);
        const QDateTime when = at(slip.date, slip.time);
        DEMO_ADD(w, {"msg_type", code}, {"msg_key", slip.number},
                 {"recv_bran_comp", m_suppliers[vendor.supplier].company.code}, {"recv_user_id", QString()},
                 {"create_time", when}, {"end_time", when}, {"create_date", rocDate(slip.date)},
                 {"msg_desc", demo::noticeSubject(store.company.shortName, code, slip.number)},
                 {"msg_memo",
                  demo::noticeBody(store.company.code, store.company.shortName, code, slip.number,
                                   rocDate(slip.date), vendor.number, int(slip.lines.size()), slip.total)},
                 {"issue_user_id", slip.buyer}, {"issue_bran_comp", store.company.code},
                 {"read_ok", QString()}, {"recv_code", QString()}, {"recv_time", QVariant()},
                 {"delete_code", QString()}, {"cancel_yn", QString()}, {"src_msg_key", QString()},
                 {"ftp_filename", QString()});
    }
    // A welcome mail from the platform to every user, and an announcement for the suppliers' users.
    const QDateTime morning = at(m_today, QTime(8, 0));
    m_mailCounter = 0;
    QStringList keys;
    for (const User &u : std::as_const(m_users)) {
        if (u.id == kPlatformUser)
            continue;
        const QString key = kCentralCompany + pad(++m_mailCounter, 6);
        keys << key;
        DEMO_ADD(w, {"msg_type", QStringLiteral("I")}, {"msg_key", key}, {"recv_bran_comp", u.company},
                 {"recv_user_id", u.id}, {"create_time", morning}, {"end_time", morning},
                 {"create_date", roc(0)}, {"msg_desc", S("歡迎使用商流協作平台公務信箱")},
                 {"msg_memo", QVariant()}, {"issue_user_id", kPlatformUser},
                 {"issue_bran_comp", kCentralCompany}, {"read_ok", QString()}, {"recv_code", QString()},
                 {"recv_time", QVariant()}, {"delete_code", QString()}, {"cancel_yn", QString()},
                 {"src_msg_key", QStringLiteral("I") + key}, {"ftp_filename", QString()});
    }
    int announcement = 0;
    for (const User &u : std::as_const(m_users)) {
        if (u.kind != QLatin1String("supplier"))
            continue;
        const QString key = QStringLiteral("T") + roc(0) + pad(++announcement, 4);
        DEMO_ADD(w, {"msg_type", QStringLiteral("T")}, {"msg_key", key}, {"recv_bran_comp", u.company},
                 {"recv_user_id", u.id}, {"create_time", morning}, {"end_time", morning},
                 {"create_date", roc(0)}, {"msg_desc", S("系統通告：本週六晚間系統維護")},
                 {"msg_memo", S("親愛的會員您好：\r\n本平台將於本週六 22:00 至 24:00 進行系統維護，"
                                "維護期間暫停取單及請款作業，造成不便敬請見諒。\r\n平台中心 敬上")},
                 {"issue_user_id", kPlatformUser}, {"issue_bran_comp", kCentralCompany},
                 {"read_ok", QString()}, {"recv_code", QString()}, {"recv_time", QVariant()},
                 {"delete_code", QString()}, {"cancel_yn", QString()}, {"src_msg_key", QString()},
                 {"ftp_filename", QString()});
    }
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("mailmsg"));
    int i = 0;
    for (const User &u : std::as_const(m_users)) {
        if (u.id == kPlatformUser)
            continue;
        DEMO_ADD(
            w, {"src_msg_key", QStringLiteral("I") + keys.at(i++)},
            {"msg_memo",
             u.name + S(" 您好：\r\n歡迎加入商流協作平台。請先於主畫面「變更密碼/我的帳號」設定您的個人密碼，"
                        "並詳閱公務信箱使用規範。\r\n平台中心 敬上")});
    }
    return done(*w, error);
}

bool DemoBuilder::writeReleasedSlips(DbError *error)
{
    // Purchase and return slips the stores released for claiming, with their deductions and
    // supplements; purchase slips carry the order's number.
    TableWriter *w = open(m_central, QStringLiteral("apsale"));
    Slip slip;
    resetSlips();
    while (nextSlip(slip)) {
        if (!slip.received || slip.codeSlot > 1)
            continue;
        const Store &store = m_stores[slip.store];
        const Vendor &vendor = m_vendors[slip.vendor];
        const bool purchase = slip.codeSlot == 0;
        DEMO_ADD(w, {"bran_comp", store.company.code},
                 {"slip_code", purchase ? QStringLiteral("1") : QStringLiteral("4")},
                 {"slip_no", slip.number}, {"fcty_no", vendor.number},
                 {"slip_date", rocDate(slip.receiptDate)}, {"app_yymm", rocYearMonth(slip.receiptDate)},
                 {"pay_day", vendor.payDays}, {"close_yn", QStringLiteral("P")},
                 {"in_amt", purchase ? slip.net : 0.0}, {"return_amt", purchase ? 0.0 : slip.total},
                 {"de_amt", 0.0}, {"allow_amt", 0.0}, {"cut_amt", 0.0}, {"com_price", 0.0},
                 {"tax_amt", purchase ? slip.tax : 0.0}, {"modify_user", slip.buyer},
                 {"modify_pc", QStringLiteral("pos-") + store.company.code},
                 {"modify_time", at(slip.receiptDate, QTime(18, 0))});
    }
    m_deductionCounters.assign(size_t(m_stores.size()), kDeductionBase);
    m_supplementCounters.assign(size_t(m_stores.size()), kSupplementBase);
    const QDate firstMonth = QDate(m_today.year(), m_today.month(), 1).addDays(-(m_span - 1));
    for (int s : std::as_const(m_branches)) {
        const Store &store = m_stores[s];
        for (int v : store.memberVendors) {
            const Vendor &vendor = m_vendors[v];
            int month = 0;
            for (QDate m(firstMonth.year(), firstMonth.month(), 1); m <= m_today;
                 m = m.addMonths(1), ++month) {
                Rng r(m_seed, StreamDeductions, quint64(s) * 1048576 + quint64(v) * 256 + quint64(month));
                const QDate day = std::min(m.addDays(19), m_today);
                if (r.percent(25)) {
                    const int n = ++m_deductionCounters[size_t(s)];
                    DEMO_ADD(w, {"bran_comp", store.company.code}, {"slip_code", QStringLiteral("K")},
                             {"slip_no", store.company.code + pad(n, 6)}, {"fcty_no", vendor.number},
                             {"slip_date", rocDate(day)}, {"app_yymm", rocYearMonth(day)},
                             {"pay_day", vendor.payDays}, {"close_yn", QStringLiteral("P")}, {"in_amt", 0.0},
                             {"return_amt", 0.0}, {"de_amt", 0.0}, {"allow_amt", 0.0},
                             {"cut_amt", double(r.range(5, 30) * 100)}, {"com_price", 0.0}, {"tax_amt", 0.0},
                             {"modify_user", store.buyer},
                             {"modify_pc", QStringLiteral("pos-") + store.company.code},
                             {"modify_time", at(day, QTime(17, 0))});
                }
                if (r.percent(15)) {
                    const int n = ++m_supplementCounters[size_t(s)];
                    DEMO_ADD(w, {"bran_comp", store.company.code}, {"slip_code", QStringLiteral("J")},
                             {"slip_no", store.company.code + pad(n, 6)}, {"fcty_no", vendor.number},
                             {"slip_date", rocDate(day)}, {"app_yymm", rocYearMonth(day)},
                             {"pay_day", vendor.payDays}, {"close_yn", QStringLiteral("P")}, {"in_amt", 0.0},
                             {"return_amt", 0.0}, {"de_amt", 0.0}, {"allow_amt", 0.0}, {"cut_amt", 0.0},
                             {"com_price", double(r.range(1, 10) * 100)}, {"tax_amt", 0.0},
                             {"modify_user", store.buyer},
                             {"modify_pc", QStringLiteral("pos-") + store.company.code},
                             {"modify_time", at(day, QTime(17, 0))});
                }
            }
        }
    }
    if (!done(*w, error))
        return false;

    // Invoice records of the purchase slips; about one in seven still waits for its invoice.
    w = open(m_central, QStringLiteral("ivmast"));
    static const char *const series[] = {"AB", "CD", "EF", "GH", "JK", "LM"};
    resetSlips();
    while (nextSlip(slip)) {
        if (!slip.received || slip.codeSlot != 0)
            continue;
        const Store &store = m_stores[slip.store];
        const Vendor &vendor = m_vendors[slip.vendor];
        Rng r(m_seed, StreamInvoices, quint64(slip.index));
        const bool issued = r.percent(85);
        const QDate invoiceDate = std::min(slip.receiptDate.addDays(r.range(0, 3)), m_today);
        const QString number = issued ? QString::fromLatin1(series[invoiceDate.month() % 6]) +
                                            pad(r.range(10000000, 99999999), 8)
                                      : S("未開");
        DEMO_ADD(w, {"bran_comp", store.company.code}, {"inv_no", number}, {"slip_code", QStringLiteral("1")},
                 {"slip_no", slip.number}, {"fcty_no", vendor.number}, {"inv_own", QString()},
                 {"inv_amt", slip.total}, {"inv_ym", rocYearMonth(invoiceDate)},
                 {"inv_close_yn", issued ? QStringLiteral("Y") : QString()},
                 {"create_date", rocDate(slip.receiptDate)}, {"create_user", slip.buyer},
                 {"inv_title", m_chains[store.chain].companyName}, {"tax_code", QStringLiteral("Y")},
                 {"invi_type", r.percent(10) ? QStringLiteral("1") : QStringLiteral("2")},
                 {"remark", issued ? QString() : S("發票未到")},
                 {"inv_date", issued ? rocDate(invoiceDate) : QString()},
                 {"recv_bran_comp", store.company.code}, {"share_amt", slip.total},
                 {"tax_title", vendor.name}, {"tax_no", vendor.taxNo}, {"inv_net_amt", slip.net},
                 {"inv_tax_amt", slip.tax}, {"modify_time", at(slip.receiptDate, QTime(18, 30))},
                 {"modify_user", slip.buyer}, {"trans_yn", QString()}, {"cancel_yn", QString()});
    }
    return done(*w, error);
}

bool DemoBuilder::writeSystem(DbError *error)
{
    // Version windows that admit "1.0.0" as well as the "v..." labels; nothing forced or stopped.
    TableWriter *w = open(m_central, QStringLiteral("ssproj"));
    for (const char *id : {"lobbyx", "sordeskx", "billdeskx", "lobby", "sordesk", "billdesk"})
        DEMO_ADD(w, {"proj_id", S(id)}, {"curr_ver", QStringLiteral("1.0.0")},
                 {"begin_ver", QStringLiteral("1.0.0")}, {"end_ver", QStringLiteral("v999.99.99")},
                 {"force_update", QString()}, {"stop_run", QString()});
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("sstmct"));
    DEMO_ADD(w, {"stop_sec", 3600}, {"main_max_in", 10}, {"vip_max_in", 20}, {"oe_max_in", 10},
             {"ap_max_in", 5}, {"msg_sec", 30});
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("ssprog"));
    for (const ProgramDef &p : kPrograms) {
        const QString title = S(p.title);
        DEMO_ADD(w, {"program_id", S(p.id)},
                 {"ctrl_amd", p.controlled ? QStringLiteral("Y") : QStringLiteral("N")},
                 {"hlp_desc", S("【") + title +
                                  S("】\r\n供應商使用說明：請先輸入查詢條件後按「查詢」，"
                                    "資料以客戶端單據為準。如有疑問請洽平台客服。")},
                 {"hlp_desc2", S("【") + title +
                                   S(" 操作說明】\r\n1. 輸入查詢條件，按 Enter 或「查詢(&Q)」。\r\n"
                                     "2. 以 F6~F9 移動資料。\r\n3. 按 F12 離開。")},
                 {"hlp_desc3", S("【店家自訂規則】\r\n請依各店家之交易規定辦理。")}, {"max_qry_cnt", 200});
    }
    static const char *const notices[][2] = {
        {"msg_voe",
         "配銷通路平台 系統異動通告：\r\n1. 訂單取單後請儘速列印出貨。\r\n2. 詢價單請於三日內回報。"},
        {"msg_vman", "主畫面 系統異動通告：\r\n本週六晚間 22:00~24:00 系統維護，暫停服務。"},
        {"msg_bdk", "請款作業 系統異動通告：\r\n每月 26 日起開放當月帳期請款，網路寄單請先申請認證碼。"},
    };
    for (const auto &n : notices)
        DEMO_ADD(w, {"program_id", S(n[0])}, {"ctrl_amd", QStringLiteral("N")}, {"hlp_desc", S(n[1])},
                 {"hlp_desc2", S(n[1])}, {"hlp_desc3", QString()}, {"max_qry_cnt", 200});
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("ssuprg"));
    for (const User &u : std::as_const(m_users))
        for (const ProgramDef &p : kPrograms) {
            const QString write = u.readOnly ? QStringLiteral("N") : QStringLiteral("Y");
            DEMO_ADD(w, {"user_id", u.id}, {"program_id", S(p.id)}, {"insert_yn", write},
                     {"update_yn", write}, {"delete_yn", write}, {"post_yn", write},
                     {"query_yn", QStringLiteral("Y")}, {"print_yn", QStringLiteral("Y")});
        }
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("msgcode"));
    static const char *const codes[][2] = {
        {"E001", "查無資料"},         {"E002", "資料已被他人鎖定"},
        {"E003", "取單密碼錯誤"},     {"E004", "單據已結案,不可異動"},
        {"W001", "尚有未取之退貨單"}, {"I001", "存檔成功"},
    };
    for (const auto &c : codes)
        DEMO_ADD(w, {"msg_code", S(c[0])}, {"msg_desc", S(c[1])});
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("misctl"));
    DEMO_ADD(w, {"ctl_code", QStringLiteral("SYS")}, {"ctl_desc", S("商流協作平台")});
    return done(*w, error);
}

bool DemoBuilder::writeUsers(DbError *error)
{
    TableWriter *w = open(m_central, QStringLiteral("ssuser"));
    for (const User &u : std::as_const(m_users))
        DEMO_ADD(w, {"user_id", u.id}, {"user_name", u.name}, {"user_level", u.level},
                 {"sa_yn", u.sa ? QStringLiteral("Y") : QStringLiteral("N")}, {"bran_comp", u.company},
                 {"mail_box_yn", QStringLiteral("Y")}, {"max_login_cnt", u.maxLogins}, {"mail_nick", u.name},
                 {"mail_group", u.group}, {"mail_comp", u.companyName},
                 {"reg_for_mail", u.mailRegistered ? QStringLiteral("Y") : QString()},
                 {"sys_group", QString()}, {"user_acct", QString()});
    if (!done(*w, error))
        return false;

    // Credentials: passwords in clear (not encoded yet), each user with a database password of its own.
    const QDateTime created = at(m_today.addDays(-30), QTime(9, 0));
    w = open(m_credentials, QStringLiteral("twd"));
    for (int i = 0; i < m_users.size(); ++i) {
        const User &u = m_users[i];
        Rng r(m_seed, StreamPasswords, 0x10000 + quint64(i));
        QString dbPassword;
        static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789";
        for (int k = 0; k < 8; ++k)
            dbPassword += QLatin1Char(alphabet[r.below(int(sizeof(alphabet)) - 1)]);
        DEMO_ADD(w, {"user_id", u.id}, {"user_pwd", u.password}, {"encode_yn", QString()},
                 {"use_temp_yn", QStringLiteral("N")}, {"dbs_pwd", dbPassword}, {"dbs_user", u.id},
                 {"start_yn", QStringLiteral("Y")}, {"create_time", created}, {"modify_time", created});
    }
    if (!done(*w, error))
        return false;

    // The control record: digits only, so no login prefix and no maintenance mark at position 80.
    w = open(m_credentials, QStringLiteral("swd"));
    DEMO_ADD(w, {"pwd_ctrl", QString(96, QLatin1Char('0'))});
    if (!done(*w, error))
        return false;

    w = open(m_credentials, QStringLiteral("dbip"));
    for (const char *name : {"dbsys", "dbsysv", "posdata", "gxpodb", "unix"})
        DEMO_ADD(w, {"db_name", S(name)}, {"db_ip", QStringLiteral("127.0.0.1")}, {"db_ip2", QString()},
                 {"db_ip3", QString()}, {"stop_yn", QString()});
    if (!done(*w, error))
        return false;

    // The portal asks for the company's business number as the account.
    QHash<QString, QString> accounts;
    for (const Supplier &sp : std::as_const(m_suppliers))
        accounts.insert(sp.company.code, sp.company.taxNo);
    for (const Store &st : std::as_const(m_stores))
        accounts.insert(st.company.code, st.company.taxNo);
    for (const User &u : std::as_const(m_users))
        m_result->users << DemoUser{u.id, u.password, u.company, u.kind, u.name, accounts.value(u.company)};
    return true;
}

// Counters stand at the highest number handed out, so numbering continues after the demo's rows.
bool DemoBuilder::writeCounters(DbError *error)
{
    TableWriter *w = open(m_central, QStringLiteral("ssidno"));
    int highestStore = 0;
    for (const Chain &c : std::as_const(m_chains)) {
        const int prefix = m_stores[c.head].company.code.left(4).toInt();
        if (prefix >= 5000 && prefix <= 7999)
            highestStore = std::max(highestStore, prefix);
    }
    int highestSupplier = 0;
    for (const Supplier &s : std::as_const(m_suppliers))
        highestSupplier = std::max(highestSupplier, s.company.code.left(5).toInt());
    for (const char *t = kIdTypes; *t; ++t) {
        const QChar id = QLatin1Char(*t);
        qint64 current = 0;
        for (int k = 0; k < 4; ++k)
            if (id == QLatin1Char(kSlipCodes[k]))
                current = m_lastSlipIds[size_t(k)];
        if (id == QLatin1Char('*'))
            current = highestStore;
        if (id == QLatin1Char('+'))
            current = highestSupplier;
        DEMO_ADD(w, {"id_type", QString(id)}, {"type_desc", ImLib::idTypeDescription(QString(id))},
                 {"curr_no", current});
    }
    if (!done(*w, error))
        return false;

    w = open(m_central, QStringLiteral("sactrl"));
    for (int s = 0; s < m_stores.size(); ++s) {
        const QString lead = m_stores[s].company.code;
        // Every store gets its four slip counters, even at the start of a range, so a store's next
        // return or inquiry continues in its own range instead of starting over at 1.
        for (int k = 0; k < 4; ++k) {
            const int n = m_lastSlipCounters[size_t(s)][size_t(k)];
            if (!m_stores[s].head)
                DEMO_ADD(w, {"ctrl_code", QString(QLatin1Char(kSlipCodes[k]))}, {"lead_code", lead},
                         {"ctrl_name", counterName(QLatin1Char(kSlipCodes[k]))}, {"curr_no", n});
        }
        if (m_deductionCounters[size_t(s)] > kDeductionBase)
            DEMO_ADD(w, {"ctrl_code", QStringLiteral("K")}, {"lead_code", lead},
                     {"ctrl_name", counterName(QLatin1Char('K'))},
                     {"curr_no", m_deductionCounters[size_t(s)]});
        if (m_supplementCounters[size_t(s)] > kSupplementBase)
            DEMO_ADD(w, {"ctrl_code", QStringLiteral("J")}, {"lead_code", lead}, {"ctrl_name", QString()},
                     {"curr_no", m_supplementCounters[size_t(s)]});
    }
    if (m_mailCounter > 0)
        DEMO_ADD(w, {"ctrl_code", QStringLiteral("I")}, {"lead_code", kCentralCompany},
                 {"ctrl_name", QString()}, {"curr_no", m_mailCounter});
    return done(*w, error);
}

#undef DEMO_ADD

// Tables worth fresh planner statistics after a large load.
const char *const kLargeTables[] = {"epuslpm", "epuslip", "msg",    "apsale", "ivmast", "powrsa", "powrsb",
                                    "chsabal", "saonli",  "saitfc", "imbaln", "imitem", "safcty"};

bool DemoBuilder::run(DbError *error)
{
    if (m_scale < 1 || m_scale > 1000) {
        if (error)
            *error = DbError{QStringLiteral("demo scale must be between 1 and 1000"), QString(), QString(),
                             QStringLiteral("fillDemo")};
        return false;
    }
    if (!m_result) {
        if (error)
            *error = DbError{QStringLiteral("demo: no result to fill"), QString(), QString(),
                             QStringLiteral("fillDemo")};
        return false;
    }
    *m_result = DemoResult{};
    m_slipTotal = 300 + 10000LL * (m_scale - 1);
    m_span = std::min(90, 29 + m_scale);

    buildCompanies();
    buildVendors();
    buildItems();
    buildStoreItems();
    buildUsers();

    // The demo replaces the whole platform, not only the tables it fills: counters start again from
    // the demo's own numbers, so claims, session logs or locks left from before would collide with or
    // point at rows that no longer exist.
    for (const schema::Table &t : schema::central().tables)
        if (!empty(m_central, t.name, error))
            return false;
    for (const schema::Table &t : schema::credentials().tables)
        if (!empty(m_credentials, t.name, error))
            return false;

    QElapsedTimer timer;
    timer.start();
    const std::pair<const char *, bool (DemoBuilder::*)(DbError *)> steps[] = {
        {"codes", &DemoBuilder::writeCodes},
        {"companies", &DemoBuilder::writeCompanies},
        {"vendors", &DemoBuilder::writeVendors},
        {"catalogue", &DemoBuilder::writeCatalogue},
        {"store items", &DemoBuilder::writeStoreItems},
        {"sales", &DemoBuilder::writeSales},
        {"slips", &DemoBuilder::writeSlips},
        {"notices", &DemoBuilder::writeNotices},
        {"released slips", &DemoBuilder::writeReleasedSlips},
        {"system", &DemoBuilder::writeSystem},
        {"users", &DemoBuilder::writeUsers},
        {"counters", &DemoBuilder::writeCounters},
    };
    for (const auto &step : steps) {
        if (!(this->*step.second)(error))
            return false;
        m_writer.reset();
        qCInfo(lcDemo) << "demo" << step.first << "written after" << timer.elapsed() << "ms";
    }
    if (!writeSalesInfoDemo(m_central, m_today, &m_result->rowCounts, error))
        return false;

    // Fresh statistics, so the first queries on a large demo get sensible plans.
    if (m_central.dialect().isPostgreSQL())
        for (const char *t : kLargeTables)
            if (!m_central.run(QStringLiteral("analyze ") + S(t), {}, error, "demo: analyze"))
                return false;
    return true;
}

} // namespace

bool fillDemo(const Db &central, const Db &credentials, const DemoOptions &options, DemoResult *result,
              DbError *error)
{
    DemoBuilder builder(central, credentials, options, result);
    return builder.run(error);
}

} // namespace ravo::admin
