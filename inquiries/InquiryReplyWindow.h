#pragma once

#include "inquiries/InquiryReplyRules.h"
#include "slips/SlipPickupWindow.h"

#include <memory>

class QPushButton;

namespace ravo::inquiries {

// "客戶詢價單回報輸入" (oe065): the inquiry pick-up window with a reply mode. F3 opens the lines of the
// current slip under its record lock; pricing unit, quantity to ship and latest price are typed per
// line and written with 存檔, or dropped with 取消.
class InquiryReplyWindow : public slips::SlipPickupWindow
{
    Q_OBJECT
public:
    explicit InquiryReplyWindow(QWidget *parent = nullptr,
                                slips::SlipPickupRules::PrintWindowOpener openPrintWindow = {});
    ~InquiryReplyWindow() override;

    InquiryReplyRules &replyRules() { return *m_reply; }
    QPushButton *replySaveButton() const { return m_saveReply; }
    QPushButton *replyCancelButton() const { return m_cancelReply; }
    QPushButton *postLineButton() const { return m_postLine; }
    QPushButton *cancelLineButton() const { return m_cancelLine; }

public Q_SLOTS:
    void beginReply();
    void saveReply();
    void cancelReply();

protected:
    bool queryData(DbError *error) override;
    void showRow(int row) override;
    void showLineRows() override;
    void updateSlipButtons() override;
    void closeEvent(QCloseEvent *event) override;

public:
    void reject() override;

private:
    void setReplying(bool on);
    bool mayLeave();

    std::unique_ptr<InquiryReplyRules> m_reply;
    QPushButton *m_saveReply = nullptr, *m_cancelReply = nullptr;
    QPushButton *m_postLine = nullptr, *m_cancelLine = nullptr;
    std::array<bool, 4> m_navigationStates{};
    bool m_filling = false;
};

} // namespace ravo::inquiries
