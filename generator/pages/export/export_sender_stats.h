#pragma once
// CExportSenderStats: the export parameters dialog of both statistics pages.
// It edits one ExportParameters block in place (the sender's or the
// receiver's, chosen by the block's IsReceiver byte): whether the export is
// enabled, its file, its maximum size, the connections and the columns.
#include <QDialog>
#include <array>
#include <functional>
#include <string>

#include "generator/pages/sender/sender_stats_links.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CMyEdit;
class CSxGroupBox;

class CExportSenderStats : public QDialog {
    Q_OBJECT
public:
    static constexpr int kIdd = 204;
    static constexpr int kConnections = 16;
    static constexpr int kColumns = 13;

    explicit CExportSenderStats(QWidget* parent = nullptr);

    // The block to edit; set before the dialog is shown.
    void SetBlock(ExportParameters* block);
    // OnInitDialog: fills the controls from the block (call after SetBlock).
    void OnInitDialog();

    void OnOK();
    void OnAll();
    void OnNone();
    void OnBrowse();
    void OnHelp();
    void OnAutoExport();
    void OnCnxBox();
    void OnColumnBox();
    void OnKillFocusFileName();
    void UpdateOkButton();
    void EnableParameters(bool on);

    // The file chooser of Browse (title, start name): tests answer it; empty
    // means the user cancelled.
    static std::function<QString(QWidget*, const QString&, const QString&)> s_AskFileName;

    QCheckBox* EnableBox() const { return enable_; }
    QLineEdit* FileNameEdit() const { return fileName_; }
    CMyEdit* MaxSizeEdit() const { return maxSize_; }
    QLabel* MaxSizeLabel() const { return maxSizeLabel_; }
    QLabel* Description() const { return description_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* AllButton() const { return all_; }
    QPushButton* NoneButton() const { return none_; }
    QPushButton* BrowseButton() const { return browse_; }
    QCheckBox* CnxBox(int i) const { return cnx_[static_cast<std::size_t>(i)]; }
    QCheckBox* ColumnBox(int j) const { return columns_[static_cast<std::size_t>(j)]; }

protected:
    void accept() override { OnOK(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildFrame();
    void BuildConnectionBoxes();
    void BuildColumnBoxes();
    void BuildButtons();
    bool ValidateEnabled(const std::string& recordName);
    void RefuseFileName(const QString& text);
    void Store(const std::string& recordName);

    ExportParameters* block_ = nullptr;
    CSxGroupBox* frame_ = nullptr;
    QLabel* description_ = nullptr;
    QCheckBox* enable_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QLineEdit* fileName_ = nullptr;
    QPushButton* browse_ = nullptr;
    QLabel* maxSizeLabel_ = nullptr;
    CMyEdit* maxSize_ = nullptr;
    CSxGroupBox* cnxGroup_ = nullptr;
    CSxGroupBox* subsetGroup_ = nullptr;
    CSxGroupBox* paramsGroup_ = nullptr;
    std::array<CSxGroupBox*, 3> statGroups_{};
    QPushButton* all_ = nullptr;
    QPushButton* none_ = nullptr;
    std::array<QCheckBox*, kConnections> cnx_{};
    std::array<QCheckBox*, kColumns> columns_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* help_ = nullptr;
};

// The pages' way to run the dialog modally on a block.
class ExportDialogExec : public ExportDialogRunner {
public:
    bool Run(ExportParameters& block, QWidget* parent) override;
};

namespace nv {
// Whether two file-system names name one file: the same cleaned absolute
// path, or the same device and inode when both exist.
bool SameExportFile(const std::string& a, const std::string& b);
}  // namespace nv
