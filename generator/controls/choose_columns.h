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
