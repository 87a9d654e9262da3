#pragma once
// CParameterUnitary: the traffic generator parameters of one connection
// (dialog 139). Every control edits a working copy of the row's
// GeneratorParameters; only OK writes it back, whole, into the row of
// g_Context. Runs as IDOK (1) or IDCANCEL (2).
#include <QDialog>
#include <cstdint>
#include <map>

#include "generator/config/context_record.h"

class CMyEdit;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Set by Cancel, cleared at every opening.
extern uint8_t g_UnitaryCancelling;

class CParameterUnitary : public QDialog {
    Q_OBJECT
public:
    CParameterUnitary(int cnxIndex, bool sender, QWidget* parent = nullptr);
    ~CParameterUnitary() override;

    GeneratorParameters m_Working{};
    int CnxIndex() const { return cnx_; }
    bool IsSender() const { return sender_ != 0; }

    // A control by its number (fields, radios, boxes, labels), for tests.
    QWidget* Control(int id) const;
    CMyEdit* Field(int id) const;

    // Operations.
    void CheckDigitsOnly(CMyEdit* field);
    void LoadGeneratorParameters();
    void UpdateOkButton();
    void EnableDscp(bool on);
    void SetHopLimitLabel(bool on);
    void EnablePacketGroup(bool on);
    void EnableSizeGroup(bool on);
    void EnableDelayGroup(bool on);
    void EnableFileGroup(bool on);
    void EnableLawGroup(bool on);
    void EnablePacketRate(bool on);
    void EnableThroughputOptions(bool on);
    void ApplyIcmpTexts();
    void OnHelp();
    void ApplyMeanThroughputOption();
    void ApplyPacketRateOption();

    void OnTypeLaw();
    void OnTypePackets();
    void OnTypeFile();
    void OnRttYes();
    void OnRttNo();
    void ShowMeanRefused();
    void OnUseMeanThroughput(bool on);
    void OnUsePacketRate(bool on);
    void OnAdjust(bool delay);
    void OnVolumeLawChange();
    void OnDelayLawChange();
    void OnEditVolumeLaws();
    void OnEditDelayLaws();
    void OnBrowse();
    void OnMeanThroughputKillFocus();
    void OnPacketRateKillFocus();
    // The dialog's part of leaving a field (after the field's own).
    void OnFieldLeft(CMyEdit* field);
    void TakeLoopValue(CMyEdit* field, int kind);
    void OnOK();
    void OnCancel();
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

    // Whether the rules of UpdateOkButton accepted at their last run.
    bool RulesAccept() const { return rulesAccept_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FieldSpec;
    void CreateControls();
    void CreateStep1();
    void CreateStep2();
    void CreateStep3();
    void SetUpFields();
    void ConnectFields();
    void OnFieldText(CMyEdit* field);
    void SetSizeBounds(int low);
    void ApplyRowRules();
    void ApplyDscpRules();
    void FillLawLists();
    void ShowVolumeDescription();
    void EditLaws(int tableKind);
    void SetOk(bool accept);
    void SyncOk();
    bool FileCheckPasses();
    void ModeFields(int group, int mode, bool on);
    void CheckTypeRadio(int type);

    int cnx_;
    uint8_t sender_;
    int32_t protocol_ = 0;
    uint8_t ipv6_ = 0;
    bool rulesAccept_ = true;
    bool syncing_ = false;
    QPushButton* ok_ = nullptr;
    QComboBox* volumeLaws_ = nullptr;
    QComboBox* delayLaws_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    std::map<int, QWidget*> controls_;
    bool meanShownRefused_ = false;  // the mean throughput shown red by the rules
};
