#pragma once
// CConfigCnx (dialog 196): the local interface, IP version and source port of
// one connection row, opened by the interface button of a sender or receiver
// row; and CSelect_IPAddr (dialog 202), the choice of one address of an
// interface that has several. Both run modally on the GUI thread.
//
// Nothing is written to the row before OK, except what the interface listing
// rewrites when the dialog opens (a vanished interface becomes "Undefined").
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "generator/engine/address.h"
#include "generator/engine/interfaces.h"

class CMyEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The text the list shows for entry 0 (the system's choice).
extern QString g_DefaultInterfaceText;

class CSelect_IPAddr : public QDialog {
    Q_OBJECT
public:
    CSelect_IPAddr(InterfaceEntry* entry, bool ipv6, QWidget* parent = nullptr);

    InterfaceEntry* m_pInterface;
    uint8_t m_bIPv6;

    QComboBox* List() const { return list_; }
    // OK: the selected address becomes the entry's address in use.
    void OnOK();

private:
    QComboBox* list_ = nullptr;
};

class CConfigCnx : public QDialog {
    Q_OBJECT
public:
    explicit CConfigCnx(int row, QWidget* parent = nullptr);
    ~CConfigCnx() override;

    int m_nRow;
    CnxParameters* m_pRow = nullptr;
    uint8_t m_bRowAddressInvalid = 0;
    InterfaceSelection* m_pRowState = nullptr;
    std::unique_ptr<InterfaceTable> m_Interfaces;
    // The row's address resolved while the dialog is open.
    std::optional<ResolvedAddress> m_Resolved;

    // How CSelect_IPAddr is run (tests answer without a modal loop); returns
    // the dialog's result. Empty: exec().
    static std::function<int(CSelect_IPAddr&)> s_RunSelectAddress;

    // Fills the dialog from the row; the members above are set first.
    // exec() calls it when it was not called before.
    void OnInitDialog();
    int exec() override;

    void ShowCurrentParameters();
    void RefreshChoices();
    void ShowSelectedAddress(bool enable, int entry);
    void OnInterfaceChange();
    void OnIPv4Only();
    void OnIPv6Only();
    void OnAutoIPVersion();
    void OnSelectIPAddress();
    void OnSourcePortCheck();
    void OnHelp();
    // The checked radio: 0 IPv4 only, 1 IPv6 only, 2 automatic.
    int CheckedVersion() const;
    // The selected list entry, -1 when the list is empty.
    int SelectedEntry() const;

    // Controls, for the page and tests.
    QComboBox* InterfaceList() const { return interfaces_; }
    QRadioButton* VersionRadio(int version) const { return radios_[version]; }
    QPushButton* SelectAddressButton() const { return selectAddress_; }
    QLabel* AddressLabel() const { return addressLabel_; }
    QLabel* AddressValue() const { return addressValue_; }
    QCheckBox* SourcePortCheck() const { return portCheck_; }
    CMyEdit* SourcePortEdit() const { return portEdit_; }
    QGroupBox* SourcePortGroup() const { return portGroup_; }
    QLabel* Value(int id) const;
    QLineEdit* InterfaceValue() const { return interfaceValue_; }
    QLabel* Note() const { return note_; }
    QPushButton* OkButton() const { return ok_; }

protected:
    void accept() override;
    void reject() override;

private:
    void BuildControls();
    void FillList(int found);
    void EnableVersionChoice(bool enable, int version);
    // Without IPv6 on this computer the note says so and "Use IPv6 only"
    // is not offered.
    void ShowIpv6Presence(bool present);
    void EnableSourcePortGroup(bool enable);
    void SetVersion(int version);
    void ShowSourcePort();
    bool IsReceiverRow() const;
    const InterfaceEntry* Entry(int i) const;
    // Family of the held resolution (AF_UNSPEC when none).
    int HeldFamily() const;
    // Whether the row will send over IPv6: the checked version, or under
    // "Automatically" the family its destination resolves to.
    bool RowUsesIpv6() const;

    bool initialised_ = false;
    bool listDisabled_ = false;
    bool hasIpv6_ = true;
    QLabel* note_ = nullptr;
    QGroupBox* listGroup_ = nullptr;
    QComboBox* interfaces_ = nullptr;
    QGroupBox* versionGroup_ = nullptr;
    QLabel* versionTexts_[2] = {};
    QRadioButton* radios_[3] = {};
    QGroupBox* multihomedGroup_ = nullptr;
    QPushButton* selectAddress_ = nullptr;
    QLabel* addressLabel_ = nullptr;
    QLabel* addressValue_ = nullptr;
    QGroupBox* portGroup_ = nullptr;
    QCheckBox* portCheck_ = nullptr;
    CMyEdit* portEdit_ = nullptr;
    QLabel* portLabel_ = nullptr;
    QLabel* portValue_ = nullptr;
    QLabel* hostValue_ = nullptr;
    QLabel* resolvedValue_ = nullptr;
    QLabel* versionValue_ = nullptr;
    QLineEdit* interfaceValue_ = nullptr;
    QPushButton* ok_ = nullptr;
};
