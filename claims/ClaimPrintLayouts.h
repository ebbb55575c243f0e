#pragma once

#include <QString>

#include <memory>

namespace ravo {
class ReportLayout;
}

namespace ravo::claims {

// The three A4 documents of a claim slip, over the rows of the claim print table: the claim slip with the
// store's voucher block and the slip number as a bar code, the reconciliation copy that the supplier
// keeps with its collection voucher, and the store payment slip with the approved amounts.
class ClaimPrintLayouts
{
public:
    enum class Document { ClaimSlip, Reconciliation, StorePayment };

    // Height of the bar code's box in screen pixels at 96 dpi; the picture is drawn for it.
    static constexpr int BarCodeHeightPx = 29;

    // `reprintMark` is "( 重印 )" or empty; `headOfficeAddress` goes after the notes' address caption.
    static std::unique_ptr<ReportLayout> build(Document document, const QString &reprintMark,
                                               const QString &headOfficeAddress);

    // "oe025", "oe025b", "oe025c": name the print job and the numbered PDF files.
    static QString layoutName(Document document);
};

} // namespace ravo::claims
