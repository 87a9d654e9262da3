#pragma once
// What the two connection-setting pages share: the protocol bytes of the
// records and the throughput rule of their generator fields.
#include <QString>

class CMyEdit;
class QCheckBox;
class QLabel;
class QRadioButton;

namespace nv::editor {

// The four protocol bytes for a name: "TCP" and "UDP" end with a zero,
// "ICMP" and "SCTP" fill all four.
void WriteProtocol(char* protocol4, const QString& name);
// The name the stored bytes select: the text up to its first zero among the
// bytes given (the four protocol bytes and, on the sender arm, the first
// byte after them) when it is one of the known names, else "SCTP"; empty
// when the first byte is zero.
QString StoredProtocol(const char* bytes, int count, bool icmpKnown);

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
