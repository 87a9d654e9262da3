#pragma once
// "AutoComplete parameters": switches the suggestions of the address fields on
// or off and empties the remembered entries (kept in memory only).
#include <QDialog>
#include <QStringList>
#include <array>

class CACEdit;
class QCheckBox;
class QPushButton;

// What the dialog reaches: the address edits of the 16 rows of both pages
// (each page's edits share that page's history), the two page histories with
// their keywords, and the file downloading host history. Pages that are not
// there leave their entries null.
struct AutoCompleteTargets {
    std::array<CACEdit*, 16> senderEdits{};
    std::array<CACEdit*, 16> receiverEdits{};
    const QStringList* senderHistory = nullptr;    // keyword "NO_ADDRESS"
    const QStringList* receiverHistory = nullptr;  // keyword "ANY_ADDRESS"
    QStringList* hostHistory = nullptr;            // no keyword
};

// A page history counts when it holds an entry besides its keyword; the host
// history from its first entry.
bool HasAutoCompleteHistory(const AutoCompleteTargets& targets);

class CConfigAutoComplete : public QDialog {
    Q_OBJECT
public:
    explicit CConfigAutoComplete(AutoCompleteTargets targets, QWidget* parent = nullptr);

    // Control ids, as the dialog template numbers them (other dialogs use
    // some of these numbers for other controls). Each control's object name
    // is its id's name.
    enum : int {
        IDD = 201,
        IDC_ENABLE_AUTOCOMPLETE = 1894,
        IDC_CLEAR_HISTORY = 3,
        IDC_GROUP_AUTOCOMPLETE = 2001,
        IDC_GROUP_CLEAR_HISTORY = 1900,
    };

    void OnEnableAutoComplete();
    void OnClearHistory();

public slots:
    void accept() override;  // OnOK

private:
    AutoCompleteTargets targets_;
    QCheckBox* enable_ = nullptr;
    QPushButton* clear_ = nullptr;
};
