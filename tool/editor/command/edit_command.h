#pragma once
// CEditCommand: the dialog in which a command line of a part is inserted or
// modified: step 1 the command, step 2 its parameter page, step 3 a comment.
// On OK it builds the new record and puts it into the part's command list.
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "tool/editor/command/parameter_page.h"
#include "tool/scenario/scenario_command.h"

class CMyListBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CEditCommand : public QDialog {
    Q_OBJECT
public:
    enum EditMode : int { EDIT_INSERT_BEFORE = 0, EDIT_INSERT_AFTER = 1, EDIT_MODIFY = 2 };

    explicit CEditCommand(QWidget* parent = nullptr);

    // Filled by the caller before OnInitDialog.
    uint8_t IsSenderPart = 1;
    int Line = 0;
    CMyListBox* CommandList = nullptr;
    ScenarioCommand* CommandRecord = nullptr;
    int Mode = EDIT_INSERT_BEFORE;

    // Fills the controls from the members above; call once before showing.
    void OnInitDialog();
    // Checks and stores the line; the dialog ends with OK when it is stored.
    void OnOK();

    CParameterPage* ParameterZone() const { return zone_; }
    QComboBox* Commands() const { return commands_; }

    // The page shown at a position of the command list of a part; the pages
    // of the connection, statistics and WAIT commands come from here. A
    // position without a factory shows an empty page that refuses OK.
    using PageFactory = std::function<CParameterPage*(QWidget* host, uint8_t senderPart)>;
    static void RegisterPage(uint8_t senderPart, int position, PageFactory factory);

    // The command code of a combo position for a part, and back.
    static int32_t CodeOf(uint8_t senderPart, int position);
    static int PositionOf(uint8_t senderPart, int32_t code);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void CreateParameterZone();
    void OrderTabs(QWidget* page);
    void FitZone(int pageWidth);
    void FitTitle();
    void Grow(int grow);
    CParameterPage* MakePage(int position);
    void BuildLayout();

    QGroupBox* commandGroup_;
    QLabel* listLabel_;
    QComboBox* commands_;
    QGroupBox* parameterGroup_;
    QGroupBox* commentGroup_;
    QLineEdit* comment_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPointer<CParameterPage> zone_;
};
