#pragma once
// The five dialogs of the first-use assistant "Getting Started (IPv4)": the
// offer, step 1/3 (one or two computers), step 2/3 (sender or receiver) and
// step 3/3 on the sending or the receiving side. Each object lives for one
// run of the assistant and keeps its state between its showings; every
// showing (OpenModal) lays the controls out afresh from that state. "< Back"
// sets the dialog's back flag and ends it as OK; "Quit" is Cancel.
#include <QString>
#include <cstdint>

#include "generator/shell/assistant/assistant_parts.h"

class CEnhMetaFileCtrl;
class CMyEdit;
class CXHTMLStatic;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The offer (dialog 252): "Yes" is OK, "No" (the default button) Cancel.
class StartingModeSelection : public nv::assistant::UnitDialog {
    Q_OBJECT
public:
    explicit StartingModeSelection(QWidget* parent);

    // The box "Don't show this window next time." was checked when the
    // dialog ended.
    uint8_t m_bDontShowAgain = 0;

    // The box shows the stored choice, greyed when run from the menu.
    void OnInitDialog() override;
    void OnOK();
    void OnNo();

    QCheckBox* DontShowBox() const { return dontShow_; }

protected:
    void accept() override { OnOK(); }
    void reject() override { OnNo(); }

private:
    QCheckBox* dontShow_ = nullptr;
};

// Step 1/3 (dialog 255): one computer or two.
class CMonoOrMulti : public nv::assistant::UnitDialog {
    Q_OBJECT
public:
    explicit CMonoOrMulti(QWidget* parent);

    uint8_t m_bOnePC = 1;

    void OnInitDialog() override;
    void OnOnePC();
    void OnTwoPCs();

    QRadioButton* OnePcRadio() const { return onePc_; }
    QRadioButton* TwoPcsRadio() const { return twoPcs_; }

private:
    QRadioButton* onePc_ = nullptr;
    QRadioButton* twoPcs_ = nullptr;
};

// Step 2/3 (dialog 253): this computer sends or receives.
class RoleSelection : public nv::assistant::UnitDialog {
    Q_OBJECT
public:
    explicit RoleSelection(QWidget* parent);

    uint8_t m_bSender = 1;
    uint8_t m_bBack = 0;

    void OnInitDialog() override;
    void OnSender();
    void OnReceiver();
    void OnBack();

    QRadioButton* SenderRadio() const { return sender_; }
    QRadioButton* ReceiverRadio() const { return receiver_; }

private:
    QRadioButton* sender_ = nullptr;
    QRadioButton* receiver_ = nullptr;
};

// Step 3/3 on the sending side (dialog 254): the destination and the port.
// With one computer both are fixed (127.0.0.1) and greyed.
class StartConnection : public nv::assistant::UnitDialog {
    Q_OBJECT
public:
    explicit StartConnection(QWidget* parent);

    // The destination edit takes what the sender rows' address field holds.
    static constexpr int kDestinationMaxChars = 89;

    QString m_strDestination;
    QString m_strPort;
    uint8_t m_bBack = 0;

    void OnInitDialog() override;
    // "Generate Traffic": the destination must resolve as IPv4; as the
    // sender of two computers, the receiver must have been started.
    void OnOK();
    void OnBack();
    void UpdateOkButton();

    QLineEdit* Destination() const { return destination_; }
    CMyEdit* Port() const { return port_; }
    QPushButton* OkButton() const { return ok_; }
    CEnhMetaFileCtrl* Picture() const { return picture_; }

protected:
    void accept() override { OnOK(); }

private:
    void RestoreLayout();

    QLineEdit* destination_ = nullptr;
    CMyEdit* port_ = nullptr;
    QPushButton* ok_ = nullptr;
    CEnhMetaFileCtrl* picture_ = nullptr;
    CXHTMLStatic* pcsText_ = nullptr;
    CXHTMLStatic* startText_ = nullptr;
    QRect pictureRect_;
    QRect startTextRect_;
};

// Step 3/3 on the receiving side (dialog 256): the port to listen on.
class ReceiveConnection : public nv::assistant::UnitDialog {
    Q_OBJECT
public:
    explicit ReceiveConnection(QWidget* parent);

    QString m_strPort;
    uint8_t m_bBack = 0;

    void OnInitDialog() override;
    void OnOK();
    void OnBack();
    void UpdateOkButton();

    CMyEdit* Port() const { return port_; }
    QPushButton* OkButton() const { return ok_; }
    CEnhMetaFileCtrl* Picture() const { return picture_; }

protected:
    void accept() override { OnOK(); }

private:
    CMyEdit* port_ = nullptr;
    QPushButton* ok_ = nullptr;
    CEnhMetaFileCtrl* picture_ = nullptr;
};

// The step dialogs' port edits: an integer field of 1 to 65,535 that beeps,
// turns red and greys the dialog's OK button on a refused value, checked
// once with the text given.
void SetUpAssistantPort(CMyEdit* port, const QString& text);
