/*
 * Shows the registration rows and passes user actions on to AuthCodeRules, which owns the data and
 * the decisions. Typed passwords go to the rules through the model's itemChanged signal, and rows
 * and messages come back through rowsChanged and messageChanged. Buttons call the rules and then
 * refresh the fields that depend on them. The constructor connects the signals before it opens the
 * rules, and closing the dialog reports whether anything was registered.
 */
#include "claims/AuthCodeDialog.h"

#include "claims/AuthCode.h"
#include "claims/AuthCodeRules.h"
#include "foundation/Clock.h"
#include "foundation/Connections.h"
#include "foundation/Prompter.h"
#include "platform/MachineInfo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace ravo::claims {

namespace {

// The order must match the header labels set in the constructor and the value list in showRows.
// ColumnCount stays last because it gives the number of columns.
enum Column { Store, Vendor, VendorName, Password, Result, Note, Code, ColumnCount };

// The claim password column shows stars and is typed into a masked field.
class PasswordDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the editor differs from the base delegate, which still moves the text between the model
    // and the line edit.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("claimPasswordEditor"));
        e->setAccessibleName(QStringLiteral("請款密碼"));
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(8);
        return e;
    }
    QString displayText(const QVariant &value, const QLocale &) const override
    {
        // One star per character, so "abc" shows as "***". Only the display is masked; the model
        // item keeps the typed text, which the itemChanged handler reads.
        return QString(value.toString().size(), QLatin1Char('*'));
    }
};

QLabel *text(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    l->setAccessibleName(caption);
    return l;
}

// The field is read-only for the user but is still filled by setText. The maximum length applies
// there too and cuts longer values.
QLineEdit *field(QWidget *parent, const char *name, const QString &caption, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAccessibleName(caption);
    e->setMaxLength(maxLength);
    e->setReadOnly(true);
    return e;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(caption.trimmed());
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // whichever has the focus. With this off, Enter goes to the one button marked as default.
    b->setAutoDefault(false);
    return b;
}

} // namespace

AuthCodeDialog::AuthCodeDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("authCodeDialog"));
    setWindowTitle(AuthCodeRules::Caption);
    setAccessibleName(AuthCodeRules::Caption);
    QString problem;
    // The key is fetched first because the rules take it in their constructor. A failure is only
    // remembered here and reported once the widgets exist.
    const QByteArray key = AuthCode::installationKey(&problem);
    m_rules =
        std::make_unique<AuthCodeRules>(Connections::instance().db(Connections::DBS0), Prompter::current(),
                                        Clock::current(), key, processorSignature());

    auto *heading = text(this, "headingLabel", QStringLiteral("<請款單網路郵寄認證碼註冊>"));
    QFont big = heading->font();
    // Scales the inherited font instead of fixing a size, so a 10-point dialog font gives a
    // 14-point heading.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    heading->setFont(big);
    auto *intro =
        text(this, "introLabel", QStringLiteral("說明：本功能提供請款單網路郵寄之『認證碼』註冊，"));

    m_user = field(this, "userCodeField", QStringLiteral("使用者代號："), 8);
    m_company = field(this, "companyField", QStringLiteral("公司碼："), 6);
    m_code = field(this, "authCodeField", QStringLiteral("認證碼："), 8);
    m_intermediate = field(this, "intermediateField", QStringLiteral("認證碼計算值"), 16);
    m_intermediate->setEchoMode(QLineEdit::Password);
    auto *codeHint = text(this, "codeHintLabel", QStringLiteral("←[認證碼]需要 立即註冊 才有效。"));
    auto *top = new QGridLayout;
    // Puts the caption, the field and an optional extra widget into columns 0 to 2, and makes the
    // caption the field's buddy.
    auto addRow = [&](int row, const QString &caption, const char *name, QLineEdit *e, QWidget *after) {
        QLabel *l = text(this, name, caption);
        l->setBuddy(e);
        top->addWidget(l, row, 0);
        top->addWidget(e, row, 1);
        if (after)
            top->addWidget(after, row, 2);
    };
    addRow(0, QStringLiteral("使用者代號："), "userCodeLabel", m_user, m_intermediate);
    addRow(1, QStringLiteral("公司碼："), "companyLabel", m_company, nullptr);
    addRow(2, QStringLiteral("認證碼："), "authCodeLabel", m_code, codeHint);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("linkGrid"));
    m_grid->setAccessibleName(QStringLiteral("店家連結"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Any edit trigger, even a single click, opens the password editor. The other columns stay
    // closed because showRows removes their editable flag.
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_grid->verticalHeader()->hide();
    // The view does not take ownership of a delegate, so the grid is given as its parent to have
    // it deleted.
    m_grid->setItemDelegateForColumn(Password, new PasswordDelegate(m_grid));
    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("店碼"), QStringLiteral("廠商編號"),
                                        QStringLiteral("廠商簡稱"), QStringLiteral("請款密碼"),
                                        QStringLiteral("狀態碼"), QStringLiteral("備註"),
                                        QStringLiteral("已註冊之認證碼")});
    m_grid->setModel(m_model);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        // The signal also fires when showRows fills the grid, and m_filling keeps those values
        // from being sent back as typed passwords. The item's row is used directly as the index
        // into the rules' rows, so the grid must keep their order.
        if (m_filling || item->column() != Password)
            return;
        m_rules->setTypedPassword(item->row(), item->text());
    });
    // This must follow setModel, which creates the selection model being connected to.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showCurrentCompany(); });

    auto *typeHint = text(this, "typePasswordLabel", QStringLiteral("↓請輸入請款密碼"));
    auto *notes = new QVBoxLayout;
    int n = 0;
    for (const QString &line :
         {QStringLiteral("※ 請記住 認證碼 以做為網路郵寄認證之用"), QStringLiteral("※請款密碼空白則不處理"),
          QStringLiteral("※ 除非重新註冊 否則 認證碼 永久有效"),
          QStringLiteral("※註：如您各店的認證碼不一致時，為便於管理，建議您重新註冊，"),
          QStringLiteral("同時取得一致的認證碼。"), QStringLiteral("取得認證碼之步驟："),
          QStringLiteral("步驟 1："),
          QStringLiteral("1.請點選相關 【店碼】及【廠商編號】並輸入您的【請款密碼】"),
          QStringLiteral("步驟 2："),
          QStringLiteral("2.按 [取得 認證碼] 鈕，取得認證碼( 請確實記住您的 認證碼 )。"),
          QStringLiteral("步驟 3："), QStringLiteral("3.按 [註冊] 鈕 向各店辦理網路註冊。"),
          QStringLiteral("安裝提示："), QStringLiteral("免人工寄單一定要先取得『認證碼』。"),
          QStringLiteral("( 註：請款密碼未輸入或空白，則該項不註冊 )。")}) {
        QLabel *l = text(this, "", line);
        // Replaces the empty name given at creation, so the notes are numbered from noteLabel1 in
        // the order listed.
        l->setObjectName(QStringLiteral("noteLabel%1").arg(++n));
        notes->addWidget(l);
    }

    m_message = text(this, "messageLine", QStringLiteral("訊息"));
    // The visible text starts empty while the accessible name set from the caption remains.
    m_message->clear();
    connect(m_rules.get(), &AuthCodeRules::messageChanged, this, [this](const QString &t) {
        m_message->setText(t);
        m_message->setAccessibleName(QStringLiteral("訊息 ") + t);
    });
    connect(m_rules.get(), &AuthCodeRules::rowsChanged, this, &AuthCodeDialog::showRows);

    m_getCode = button(this, "getCodeButton", QStringLiteral("取得 認證碼  "));
    m_register = button(this, "registerButton", QStringLiteral("立即註冊"));
    m_register->setDefault(true);
    m_query = button(this, "queryCodesButton", QStringLiteral("查詢已註冊之認證碼"));
    m_exit = button(this, "exitButton", QStringLiteral("離開"));
    connect(m_getCode, &QPushButton::clicked, this, &AuthCodeDialog::getCode);
    connect(m_register, &QPushButton::clicked, this, &AuthCodeDialog::registerCodes);
    connect(m_query, &QPushButton::clicked, this, &AuthCodeDialog::queryCodes);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_getCode, m_register, m_query, m_exit})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(intro);
    layout->addLayout(top);
    layout->addWidget(typeHint);
    layout->addWidget(m_grid, 1);
    layout->addLayout(notes);
    layout->addWidget(m_message);
    layout->addLayout(buttons);
    resize(760, 720);

    if (key.isEmpty()) {
        // Without the installation's key no code can be made that others cannot work out.
        Prompter::current().warn(QStringLiteral("認證碼金鑰檔無法建立! ") + problem);
        // Without a key only making and registering codes is blocked; querying registered codes
        // and leaving still work.
        m_getCode->setEnabled(false);
        m_register->setEnabled(false);
    }
    // Opened after the signals are connected, so that rows or messages it announces reach the
    // widgets. The user code and intermediate value are read only afterwards.
    m_rules->open();
    m_user->setText(m_rules->userCode());
    m_intermediate->setText(m_rules->intermediate());
}

// Defined here, where AuthCodeRules is a complete type, because the unique_ptr needs that to
// delete it.
AuthCodeDialog::~AuthCodeDialog() = default;

// Rebuilds every cell from the rules' rows and keeps the current row where possible. Replacing an
// item deletes the previous one, so pointers to items must not be kept across this call.
void AuthCodeDialog::showRows()
{
    m_filling = true;
    const auto &rows = m_rules->rows();
    // Read before the row count changes, since shrinking the model can move the current index.
    const int current = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    m_model->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const AuthCodeRow &row = rows.at(r);
        const QStringList values{row.bran_comp, row.fcty_no, row.fcty_bname, row.pwd2,
                                 row.ok_yn,     row.note(),  row.cfm_key};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QStandardItem(values.at(c));
            if (c != Password)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_model->setItem(r, c, item);
        }
    }
    m_filling = false;
    // The row is clamped to the new size: row 4 with three rows left becomes row 2. The password
    // column is selected because it is the one the user types in.
    if (!rows.isEmpty())
        m_grid->setCurrentIndex(m_model->index(std::min(current, int(rows.size()) - 1), Password));
    // Called directly because currentRowChanged does not fire when the row stays the same, and the
    // company field must also be cleared when there are no rows.
    showCurrentCompany();
}

void AuthCodeDialog::showCurrentCompany()
{
    const int row = m_grid->currentIndex().row();
    const auto &rows = m_rules->rows();
    // An invalid index has row -1 and clears the field. The upper bound matters as well, because
    // the selection can change while showRows is still resizing the model.
    m_company->setText(row >= 0 && row < rows.size() ? rows.at(row).comp_no : QString());
}

// An empty result leaves the code already shown in place, but the intermediate value is refreshed
// in either case.
void AuthCodeDialog::getCode()
{
    const QString code = m_rules->getCode();
    if (!code.isEmpty())
        m_code->setText(code);
    m_intermediate->setText(m_rules->intermediate());
}

void AuthCodeDialog::registerCodes()
{
    // The rules get the displayed code first, so what is registered is based on what the user
    // sees.
    m_rules->setShownCode(m_code->text());
    if (m_rules->registerCodes() == AuthCodeRules::Outcome::CloseDialog)
        reject();
}

void AuthCodeDialog::queryCodes()
{
    m_rules->queryCodes();
    // Only getCode fills this field, so after a query registerCodes passes an empty code until a
    // new one has been obtained.
    m_code->clear();
}

// The requested result is ignored. Closing by button, by Escape or after registering all arrive
// here, and the caller gets Accepted exactly when the rules report a registration.
void AuthCodeDialog::done(int)
{
    QDialog::done(m_rules->anyRegistered() ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace ravo::claims
