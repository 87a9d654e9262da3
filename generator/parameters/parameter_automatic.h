/*
 * Declares the automatic-mode dialog with its three public working values and accessors to its
 * child controls. accept and reject are overridden so that Enter and Escape go through OnOK and
 * OnCancel, the same path as the buttons.
 */
#pragma once
// CParameterAutomatic: the automatic mode's start-time law, volume law and
// data size (dialog 140). Only OK writes the three values into g_Context.
// Runs as IDOK (1) or IDCANCEL (2).
#include <QDialog>
#include <cstdint>

class CMyEdit;
class QComboBox;
class QLabel;
class QPushButton;

class CParameterAutomatic : public QDialog {
    Q_OBJECT
public:
    explicit CParameterAutomatic(QWidget* parent = nullptr);
    ~CParameterAutomatic() override;

    // Seeded from g_Context by the constructor and kept in step with the list's selection.
    int32_t m_nStartLawIndex = -1;
    int32_t m_nVolumeLawIndex = -1;
    // 1460 holds only until the constructor copies g_Context.AutoDataSize over it.
    int32_t m_nDataSize = 1460;

    void FillLawLists();
    void OnHelp();
    void OnStartLawChange();
    void OnVolumeLawChange();
    void OnEditStartLaws();
    void OnEditVolumeLaws();
    void OnOK();
    void OnCancel();
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

    QComboBox* startLaws() const { return startLaws_; }
    QComboBox* volumeLaws() const { return volumeLaws_; }
    QLabel* startText() const { return startText_; }
    QLabel* volumeText() const { return volumeText_; }
    CMyEdit* dataSize() const { return size_; }
    QPushButton* okButton() const { return ok_; }

private:
    void CreateControls();
    void ShowDescription(bool start);
    void EditLaws(bool start);

    QComboBox* startLaws_ = nullptr;
    QComboBox* volumeLaws_ = nullptr;
    QLabel* startText_ = nullptr;
    QLabel* volumeText_ = nullptr;
    CMyEdit* size_ = nullptr;
    QPushButton* ok_ = nullptr;
};
