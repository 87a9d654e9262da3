#pragma once
// What the read-only pages of scenario mode read of the ordinary connection
// pages: the texts the rows show there and the rows' marks. The shell answers
// from the real pages; each default answers from the live context record, as
// a program without that page would. GUI thread only.
#include <QString>

#include "generator/config/context_record.h"
#include "generator/controls/ac_edit.h"
#include "generator/pages/checks/readiness.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/qtext.h"

class AutoPagesSource {
public:
    virtual ~AutoPagesSource() = default;

    // Sender parameters page, row i (0..15): the destination edit's text,
    // the port edit's text and the row's marks and description (null: none).
    virtual QString SenderDestinationText(int i) const {
        return nv::FromCp1252(nv::FieldText(g_Context.SenderCnx[i].Address));
    }
    virtual QString SenderPortText(int i) const { return QString::number(g_Context.SenderCnx[i].Port); }
    virtual const nv::ACEditRowData* SenderRowData(int /*i*/) const { return nullptr; }

    // Receiver page, row i: the text of the item its working-mode combo box
    // selects, the row's marks and description, and the receiving mark.
    virtual QString ReceiverWorkingModeText(int i) const { return WorkingModeName(g_Context.ReceiverCnx[i].WorkingMode); }
    virtual const nv::ACEditRowData* ReceiverRowData(int /*i*/) const { return nullptr; }
    virtual bool Receiving() const { return IsReceiverPartReceiving(); }

    // The items of the receiver rows' working-mode combo box, by value.
    static QString WorkingModeName(int mode) {
        static const char* const kNames[6] = {"Absorber", "Absorber File", "Echoer", "Echoer File", "Generator",
                                              "Disable"};
        return mode >= 0 && mode < 6 ? QString::fromLatin1(kNames[mode]) : QString();
    }
};
