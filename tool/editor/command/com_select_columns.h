#pragma once
// SELECT STATISTICS COLUMNS: the columns of a part's statistics list, chosen
// from the available names and put in display order.
#include "tool/editor/command/parameter_page.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

class CComSelectColumns : public CParameterPage {
    Q_OBJECT
public:
    CComSelectColumns(QWidget* host, uint8_t senderPart);
    void LoadCommand(const ScenarioCommand& record) override;
    bool CheckParameters() override;
    bool SaveCommand(ScenarioCommand& record) override;

    void OnAvailableSelChange();
    void OnChosenSelChange();
    void OnAdd();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();

    // 1 for the sender part (at most 7 columns), 0 for the receiver part (5).
    uint8_t m_SenderPart;
    QListWidget* m_Available;  // 1001, sorted
    QListWidget* m_Chosen;     // 1947, display order
    QPushButton* m_Add;        // 1086
    QPushButton* m_Remove;     // 1944
    QPushButton* m_MoveDown;   // 1945
    QPushButton* m_MoveUp;     // 1946
    QLabel* m_Note;            // 2009

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    int Limit() const { return m_SenderPart ? 7 : 5; }
    int IndexOfName(const QString& name) const;
    void Move(int delta);
    // Add, Remove, Move Up and Move Down as the highlighted names allow.
    void FollowSelection();
    void ApplyChosenColour();
    void FitTexts(QGroupBox* chosen, QGroupBox* noteGroup);
};
