/*
 * Writes and reads the four protocol bytes of connection records, and enforces the throughput rule
 * among the generator fields that the connection pages share.
 */
#include "tool/editor/command/cnx_rules.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <cstring>

#include "generator/controls/my_edit.h"

namespace nv::editor {

void WriteProtocol(char* protocol4, const QString& name) {
    const QByteArray bytes = name.toLatin1();
    // The bytes are zeroed first, so a three-letter name keeps a zero fourth byte; longer names
    // are cut to four bytes with no terminator.
    std::memset(protocol4, 0, 4);
    std::memcpy(protocol4, bytes.constData(), static_cast<std::size_t>(std::min<qsizetype>(bytes.size(), 4)));
}

QString StoredProtocol(std::string_view text, bool icmpKnown) {
    if (text.empty()) return {};
    if (text == "TCP" || text == "UDP" || (icmpKnown && text == "ICMP"))
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    // Any other non-empty text maps to "SCTP", including "ICMP" when icmpKnown is false.
    return QStringLiteral("SCTP");
}

void ThroughputFields::Apply() const {
    const bool on = box->isChecked();
    value->EnableWindow(on);
    sizeAdjustable->setEnabled(on);
    delayAdjustable->setEnabled(on);
    label->setEnabled(on);
    // With the box unchecked, the size and delay fields stay editable; with it checked, only the
    // field the selected radio names is enabled.
    if (!on) {
        dataSize->EnableWindow(true);
        delay->EnableWindow(true);
    } else if (sizeAdjustable->isChecked()) {
        dataSize->EnableWindow(true);
        delay->EnableWindow(false);
    } else {
        dataSize->EnableWindow(false);
        delay->EnableWindow(true);
    }
}

// The radios are set by hand here, so each click keeps exactly one of them checked.
void ThroughputFields::ClickSizeAdjustable() const {
    sizeAdjustable->setChecked(true);
    delayAdjustable->setChecked(false);
    dataSize->EnableWindow(true);
    delay->EnableWindow(false);
}

void ThroughputFields::ClickDelayAdjustable() const {
    delayAdjustable->setChecked(true);
    sizeAdjustable->setChecked(false);
    dataSize->EnableWindow(false);
    delay->EnableWindow(true);
}

}  // namespace nv::editor
