#pragma once
// The column chooser of the statistics lists: which of the 13 statistics of
// a side the list shows (up to 7 sender or 5 receiver columns), and in which
// order. The choice is the context record's column array of the side.
#include <QDialog>
#include <QStringList>

class QListWidget;
class QListWidgetItem;
class QLabel;
class QPushButton;

class CChooseColumns : public QDialog {
    Q_OBJECT
public:
    // sender: the sender side (7 columns), else the receiver side (5).
    CChooseColumns(bool sender, QWidget* parent = nullptr);

    // Control ids, as the dialog template numbers them (other dialogs use
    // some of these numbers for other controls). Each control's object name
    // is its id's name.
    enum : int {
        IDD = 242,
        IDC_AVAILABLE_TRANSMITTING = 1943,
        IDC_AVAILABLE_RECEIVING = 1948,
        IDC_AVAILABLE_OTHER = 1949,
        IDC_SHOWN_COLUMNS = 1947,
        IDC_ADD = 1848,
        IDC_REMOVE = 1944,
        IDC_MOVE_UP = 1946,
        IDC_MOVE_DOWN = 1945,
        IDC_COLUMN_DESCRIPTION = 2012,
        IDC_LIMIT_NOTE = 2009,
        IDC_TRANSMITTING_LABEL = 1898,
        IDC_RECEIVING_LABEL = 1899,
        IDC_OTHER_LABEL = 1900,
        IDC_GROUP_AVAILABLE = 1986,
        IDC_GROUP_SHOWN = 1987,
        IDC_GROUP_ADD_REMOVE = 2011,
        IDC_GROUP_NOTE = 1930,
    };

    // The stored choice into the shown list; sets OK.
    virtual void LoadSelection();
    void ShowColumnDescription(const QString& flattenedName);

    void OnAvailableSelChange(QListWidget* list);
    void OnShownSelChange();
    void OnAdd();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();

    QListWidget* Available(int group) const;  // 0 Transmitting, 1 Receiving, 2 Other
    QListWidget* Shown() const { return shown_; }
    int Limit() const { return m_bSender ? 7 : 5; }

    std::uint8_t m_bSender;

public slots:
    void accept() override;  // OnOK

private:
    void BuildLayout();
    int IndexOf(const QString& flattenedName) const;
    void SetOk();
    QString TooManyText() const;  // empty within the limit
    void ClearAvailableSelections(QListWidget* except);
    QListWidget* available_[3] = {};
    QListWidget* shown_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* ok_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* limitNote_ = nullptr;
    bool updating_ = false;
};

// Installs the chooser that the lists' "Choose Columns" buttons open: it
// opens window-modal over the active window and, after OK, rewrites the
// side's column headings and redraws the lists.
void InstallColumnChooser();
