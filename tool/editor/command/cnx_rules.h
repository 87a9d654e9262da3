#pragma once
// What the two connection-setting pages share: the protocol bytes of the
// records and the throughput rule of their generator fields.
#include <QString>
#include <string_view>

class CMyEdit;
class QCheckBox;
class QLabel;
class QRadioButton;

namespace nv::editor {

// The four protocol bytes for a name: "TCP" and "UDP" end with a zero,
// "ICMP" and "SCTP" fill all four.
void WriteProtocol(char* protocol4, const QString& name);
// The name a stored protocol text (its four bytes, read by ProtocolText)
// selects: the text when it is one of the known names, else "SCTP"; empty
// for an empty text.
QString StoredProtocol(std::string_view text, bool icmpKnown);

// The throughput fields and their rule: the box's state decides whether the
// value and the radios are enabled, the radios whether the size or the
// delay is given.
struct ThroughputFields {
    QCheckBox* box;
    QLabel* label;
    CMyEdit* value;
    QRadioButton* sizeAdjustable;
    QRadioButton* delayAdjustable;
    CMyEdit* dataSize;
    CMyEdit* delay;
    void Apply() const;
    void ClickSizeAdjustable() const;
    void ClickDelayAdjustable() const;
};

}  // namespace nv::editor
