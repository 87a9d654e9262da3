#pragma once
// CSaisieLoiSecondEd: the "Edit Laws" dialog of one law table. The caller
// sets m_nSelectedLaw, m_nTableKind, m_bFromUnitary and copies the live
// table into m_WorkingLaws, runs the dialog (exec: IDOK 1 or IDCANCEL 2) and
// then reads m_nSelectedLaw and the live table again. Every operation edits
// the working copy; only OnSave writes the live table.
#include <QDialog>
#include <QPoint>
#include <cstdint>

#include "generator/config/context_record.h"

class QComboBox;
class QLabel;
class QPushButton;
class CEnTabCtrl;
class CSxGroupBox;
class CxSkinButton;
class CSL2Parameters;
class CSL2Theory;
class gxListCtrl;

// Where both panes sit, in the editor's client coordinates.
extern QPoint g_LawPaneOrigin;

class CSaisieLoiSecondEd : public QDialog {
    Q_OBJECT
public:
    explicit CSaisieLoiSecondEd(QWidget* parent = nullptr);
    ~CSaisieLoiSecondEd() override;

    // The caller's interface.
    int32_t m_nSelectedLaw = 0;
    int32_t m_nTableKind = LAW_TABLE_VOLUME;
    uint8_t m_bFromUnitary = 0;
    LawEntry m_WorkingLaws[nv::kLawCount] = {};

    // The editor's state.
    int32_t m_nCurrentLaw = -1;
    int32_t m_nCurrentTab = 0;
    uint8_t m_bParametersInvalid = 0;
    CSL2Parameters* m_pParametersPane = nullptr;
    CSL2Theory* m_pTheoryPane = nullptr;
    uint8_t m_bDragging = 0;
    int32_t m_nDragSource = -1;
    int32_t m_nDropTarget = -1;
    QLabel* m_pDragImage = nullptr;

    // Services to the panes.
    void UpdateButtons();
    void RefreshLawRow(int row);
    void SetParametersInvalid(bool invalid);
    QString BuildRangeText(const LawEntry& entry) const;
    // The law type combo's selection (-1 none) and its item texts.
    int LawKindSelection() const;
    QString LawKindText(int index) const;
    // The current working entry, null when there is no current law.
    LawEntry* CurrentEntry();
    bool IsModified() const;
    // The name of a working entry as stored, and a new name for it (cut to
    // what the entry holds).
    QString WorkingName(int row) const;
    void RenameWorkingEntry(int row, const QString& name);

    // Operations (the buttons' and the list's handlers).
    void OnNewLaw();
    void OnRenameLaw();
    void OnCopyLaw();
    void OnDeleteLaw();
    void OnSave();
    void OnOkButton();
    void OnCancel();
    void OnHelp();
    void OnLawKindChange();
    void OnTabChange();
    void OnLawSelected(int row);
    void OnBeginDrag(int row);
    void OnDragMouseMove(const QPoint& globalPos);
    void OnDragButtonUp(const QPoint& globalPos);

    // The table's live law table.
    LawEntry* LiveTable() const;
    // Where a law index of the live table as it was when the editor opened
    // points now that the editor's saves have moved its laws (-1: the law was
    // deleted). Every index of the live context moves with each save; a
    // caller holding an index of its own moves it with this.
    int32_t SavedIndex(int32_t openedIndex) const;
    // The controls, for the panes and tests.
    gxListCtrl* lawList() const { return list_; }
    QComboBox* lawTypeCombo() const { return combo_; }
    CEnTabCtrl* tabControl() const { return tab_; }
    CxSkinButton* saveButton() const { return save_; }

    void setVisible(bool visible) override;

protected:
    void reject() override;
    void accept() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void OnInitDialog();
    void FillLawList();
    void FillLawTypeCombo();
    void SelectComboKind(uint32_t kind);
    void RefreshCurrentLaw();
    void ApplyLawKind(int index);
    void RebuildDescription();
    void WriteRow(int row);
    QString TypeText(const LawEntry& entry) const;
    bool TableOffers(uint32_t kind) const;
    bool ListIsFull();
    void MoveLaw();
    void EndDrag();
    void DestroyPanes();
    void Finish(int result);
    void RepaintTabs();

    // Renumbers the live context's indexes of this table for a save.
    void RenumberOnSave();

    bool initialized_ = false;
    // For each working entry, the live entry it came from (-1: new).
    int32_t origin_[nv::kLawCount] = {};
    // For each live entry at the opening, where its law is now.
    int32_t savedMap_[nv::kLawCount] = {};
    // Set while the editor itself changes the combo or the tab, whose
    // change handlers answer the user only.
    bool settingCombo_ = false;
    bool settingTab_ = false;
    CSxGroupBox* listGroup_ = nullptr;
    CSxGroupBox* defineGroup_ = nullptr;
    gxListCtrl* list_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* rename_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* delete_ = nullptr;
    CxSkinButton* save_ = nullptr;
    QComboBox* combo_ = nullptr;
    CEnTabCtrl* tab_ = nullptr;
    QWidget* tabArea_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* help_ = nullptr;
};
