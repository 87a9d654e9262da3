/*
 * Runs the dialog that inserts or modifies one scenario command line in three steps: choose a
 * command from a sixteen-entry combo, fill in the parameter page built for it, and add an optional
 * comment. Each change of the combo's index destroys the current page and builds a new one through
 * MakePage. MakePage first tries the factories registered per part and position, then falls back
 * to a built-in switch. OnOK has the page save into a zeroed record, fills in the code, part,
 * indentation and comment, and hands the record to the list as a replacement or an inserted line.
 * The dialog widens itself when a page or the title needs more room.
 */
#include "tool/editor/command/edit_command.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <map>
#include <memory>

#include "platform/log/trace.h"
#include "platform/text/fixed_text.h"
#include "platform/ui/colorref.h"
#include "platform/ui/qtext.h"
#include "platform/ui/screen_fit.h"
#include "platform/ui/storable_text.h"
#include "platform/ui/title_width.h"
#include "tool/editor/command/com_pages.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/resources/editor_ids.h"
#include "tool/scenario/command_names.h"

namespace {

// Maximum length of the comment field, applied in OnInitDialog.
constexpr int kCommentChars = 254;
// Top-left corner of the parameter page in the dialog. Its x value is also the margin kept on each
// side of the page when the width is computed.
constexpr QPoint kZoneOrigin(13, 90);
constexpr nv::COLORREF kCaptionColor = nv::Rgb(0, 0, 128);

// A page for a command whose parameters this build cannot edit: it refuses OK.
class CEmptyPage : public CParameterPage {
public:
    explicit CEmptyPage(QWidget* host) : CParameterPage(host, 0, "IDD_EMPTY_PAGE", 216, 193) {}
    bool CheckParameters() override { return false; }
    bool SaveCommand(ScenarioCommand&) override { return false; }
};

// Function-local static, created on first call, so RegisterPage works even when it is called
// during another file's static initialisation.
std::map<std::pair<uint8_t, int>, CEditCommand::PageFactory>& Factories() {
    static std::map<std::pair<uint8_t, int>, CEditCommand::PageFactory> factories;
    return factories;
}

void NavyCaption(QGroupBox* box) {
    QPalette p = box->palette();
    p.setColor(QPalette::WindowText, nv::ToQColor(kCaptionColor));
    box->setPalette(p);
}

}  // namespace

CEditCommand::CEditCommand(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IDD_EDIT_COMMAND"));
    setWindowTitle(QStringLiteral("Automation Tool for Netvolley V2 Zentrel - Insert Command Line"));
    setFont(nv::editor::TemplateFont());
    BuildLayout();
}

void CEditCommand::BuildLayout() {
    const nv::DialogUnits du(font());
    const QSize page = du.Size(216, 193);
    // Room for the longest caption beside the page.
    const int width = std::max(kZoneOrigin.x() * 2 + page.width(),
                               QFontMetrics(font()).horizontalAdvance(
                                   QStringLiteral("Step 1: Select a command for the Receiver Part of the scenario")) + 40);

    commandGroup_ = new QGroupBox(QStringLiteral("Step 1: Select a command"), this);
    commandGroup_->setObjectName(QStringLiteral("IDC_COMMAND_GROUP"));
    commandGroup_->setGeometry(7, 6, width - 14, 62);
    listLabel_ = new QLabel(QStringLiteral("List of commands:"), this);
    listLabel_->setObjectName(QStringLiteral("IDC_LIST_OF_COMMANDS"));
    listLabel_->setGeometry(20, 34, 110, 20);
    commands_ = new QComboBox(this);
    commands_->setObjectName(QStringLiteral("IDC_COMMAND_LIST"));
    commands_->setEditable(false);
    commands_->setMaxVisibleItems(16);
    // The combo is as wide as the dialog allows, but never wider than 260 pixels.
    commands_->setGeometry(135, 32, std::min(width - 160, 260), 24);

    parameterGroup_ = new QGroupBox(QStringLiteral("Step 2: Define parameters"), this);
    parameterGroup_->setObjectName(QStringLiteral("IDC_PARAMETER_GROUP"));
    parameterGroup_->setGeometry(7, 72, width - 14, page.height() + 24);

    // The comment group starts 16 pixels below the page. For example, with a page 300 pixels high
    // it starts at 90 + 300 + 16 = 406.
    const int commentTop = kZoneOrigin.y() + page.height() + 16;
    commentGroup_ = new QGroupBox(QStringLiteral("Step 3: Add comments at the end of the line (optional)"), this);
    commentGroup_->setObjectName(QStringLiteral("IDC_COMMENT_GROUP"));
    commentGroup_->setGeometry(7, commentTop, width - 14, 56);
    auto* commentLabel = new QLabel(QStringLiteral("Comments: "), this);
    commentLabel->setGeometry(20, commentTop + 24, 70, 20);
    comment_ = new QLineEdit(this);
    comment_->setObjectName(QStringLiteral("IDC_COMMENT"));
    comment_->setGeometry(92, commentTop + 22, width - 112, 24);
    nv::KeepStorable(comment_);  // the comment is stored in Windows-1252

    const int buttonsTop = commentTop + 66;
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("IDOK"));
    ok_->setDefault(true);
    ok_->setGeometry(width / 2 - 110, buttonsTop, 100, 26);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("IDCANCEL"));
    cancel_->setGeometry(width / 2 + 10, buttonsTop, 100, 26);
    setFixedSize(width, buttonsTop + 38);
    FitTitle();

    for (QGroupBox* g : {commandGroup_, parameterGroup_, commentGroup_}) NavyCaption(g);
    // The controls sit over the group boxes, in front of them.
    for (QWidget* w : std::initializer_list<QWidget*>{listLabel_, commands_, commentLabel, comment_}) w->raise();

    connect(ok_, &QPushButton::clicked, this, &CEditCommand::OnOK);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The index argument is ignored; CreateParameterZone reads currentIndex itself.
    connect(commands_, &QComboBox::currentIndexChanged, this, [this] { CreateParameterZone(); });
}

void CEditCommand::RegisterPage(uint8_t senderPart, int position, PageFactory factory) {
    // Any nonzero part is normalised to 1, so MakePage's lookup matches. Registering the same key
    // again replaces the earlier factory.
    Factories()[{senderPart != 0 ? uint8_t{1} : uint8_t{0}, position}] = std::move(factory);
}

// Sender codes equal their positions, and receiver codes are offset by 16. For example, receiver
// position 7 gives code 23, and PositionOf(0, 23) gives 7 back.
int32_t CEditCommand::CodeOf(uint8_t senderPart, int position) { return senderPart ? position : position + 16; }

int CEditCommand::PositionOf(uint8_t senderPart, int32_t code) { return senderPart ? code : code - 16; }

CParameterPage* CEditCommand::MakePage(int position) {
    const uint8_t part = IsSenderPart ? 1 : 0;
    auto found = Factories().find({part, position});
    // An empty registered factory falls through to the built-in switch.
    if (found != Factories().end() && found->second) return found->second(this, part);
    switch (position) {
        case 2: return new CComLoadContext(this);
        case 4: return new CComRepeat(this);
        // The same position builds a different page for each part. The static_cast gives both
        // branches of the conditional a common pointer type.
        case 3: return part ? static_cast<CParameterPage*>(new CComRegStatsSender(this)) : new CComRegStatsReceiver(this);
        case 5: return new CComSelectColumns(this, part);
        case 6: return new CComSelectInterface(this);
        case 7: return part ? static_cast<CParameterPage*>(new CComSetDelay(this)) : new CComSetCnx(this);
        case 8: return part ? static_cast<CParameterPage*>(new CComStartCnx(this)) : new CComSetDelay(this);
        case 11: return part ? static_cast<CParameterPage*>(new CComStopCnx(this)) : new CComNoParameters(this);
        case 15: return new CComIPExtra(this);
        case 14: return new CComWait(this);
        default: return new CComNoParameters(this);
    }
}

void CEditCommand::CreateParameterZone() {
    // A fresh page for every showing: what was typed in another command's
    // page is gone, and so are its refusals. OK is the new page's to grey
    // (a field of it refusing its value, a choice it cannot take).
    if (zone_) delete zone_.data();
    ok_->setEnabled(true);
    const int position = commands_->currentIndex();
    // The index is -1 while the combo is empty, and then no page is built.
    if (position < 0) return;
    CParameterPage* page = MakePage(position);
    // Only modify mode fills the page from the record. Insert mode keeps the page's own defaults.
    if (Mode == EDIT_MODIFY && CommandRecord && page->HasParameters()) page->LoadCommand(*CommandRecord);
    zone_ = page;
    page->move(kZoneOrigin);
    FitZone(page->width());
    page->raise();
    page->show();
    OrderTabs(page);
}

// Tab goes through the steps in their order: the list of commands, the
// page's fields, the comment, OK and Cancel. A page joins the dialog's chain
// at its end (after Cancel); the comment and the buttons move behind it.
void CEditCommand::OrderTabs(QWidget* page) {
    QWidget* last = commands_;
    // Walks once around the focus chain from the combo. The last widget inside the page becomes
    // the one before the comment. With no focusable page widget, the comment follows the combo
    // directly.
    for (QWidget* w = commands_->nextInFocusChain(); w != commands_; w = w->nextInFocusChain())
        if (page->isAncestorOf(w)) last = w;
    setTabOrder(last, comment_);
    setTabOrder(comment_, ok_);
    setTabOrder(ok_, cancel_);
}

// A page that its texts made wider than the template widens the dialog, its
// groups and the comment field as much; the buttons stay centred.
void CEditCommand::FitZone(int pageWidth) { Grow(kZoneOrigin.x() * 2 + pageWidth - nv::ContentSize(*this).width()); }

// The dialog is as wide as its title needs too (it changes in modify mode).
void CEditCommand::FitTitle() { Grow(nv::TitleBarWidth(windowTitle()) - nv::ContentSize(*this).width()); }

void CEditCommand::Grow(int grow) {
    // The dialog only grows and never shrinks back for a narrower page.
    if (grow <= 0) return;
    for (QWidget* w : std::initializer_list<QWidget*>{commandGroup_, parameterGroup_, commentGroup_, comment_})
        w->resize(w->width() + grow, w->height());
    // Each button moves by half the growth so the pair stays centred. A growth of 30 moves each
    // one 15 pixels.
    for (QWidget* w : std::initializer_list<QWidget*>{ok_, cancel_}) w->move(w->x() + grow / 2, w->y());
    // From the dialog's own size: the one the platform last handed it may
    // be an earlier one.
    nv::SetFixedContentSize(*this, nv::ContentSize(*this) + QSize(grow, 0));
}

void CEditCommand::OnInitDialog() {
    const uint8_t part = IsSenderPart ? 1 : 0;
    {
        // Signals are blocked so that clearing and filling the combo does not rebuild the page for
        // each change. The page is built once, explicitly, afterwards.
        const QSignalBlocker block(commands_);
        commands_->clear();
        for (int position = 0; position < 16; ++position)
            commands_->insertItem(position, QString::fromLatin1(nv::CommandComboName(CodeOf(part, position))));
        // The default command is position 8 for the sender part and 7 for the receiver part.
        commands_->setCurrentIndex(part ? 8 : 7);
    }
    // Builds the page for the default command. In modify mode it is rebuilt below, once the
    // record's command is selected with signals still blocked.
    CreateParameterZone();
    if (Mode == EDIT_MODIFY && CommandRecord) {
        {
            const QSignalBlocker block(commands_);
            const int position = PositionOf(part, CommandRecord->Message.Code);
            // A code outside the sixteen positions leaves the default command selected.
            if (position >= 0 && position < 16) commands_->setCurrentIndex(position);
        }
        commands_->setEnabled(false);
        setWindowTitle(QStringLiteral("Automation Tool for Netvolley V2 Zentrel - Modify command"));
        FitTitle();
        commandGroup_->setTitle(part ? QStringLiteral("Selected Command for the Sender Part of the scenario")
                                     : QStringLiteral("Selected Command for the Receiver Part of the scenario"));
        commandGroup_->setEnabled(false);
        listLabel_->setEnabled(false);
        // The remaining steps are numbered from 1.
        parameterGroup_->setTitle(parameterGroup_->title().replace(QLatin1Char('2'), QLatin1Char('1')));
        commentGroup_->setTitle(commentGroup_->title().replace(QLatin1Char('3'), QLatin1Char('2')));
        // The stored comment is in Windows-1252 and is decoded for display.
        comment_->setText(nv::FromCp1252(nv::FieldText(CommandRecord->Comment)));
    }
    CreateParameterZone();
    comment_->setMaxLength(kCommentChars);
    if (Mode != EDIT_MODIFY) {
        commandGroup_->setTitle(part ? QStringLiteral("Step 1: Select a command for the Sender Part of the scenario")
                                     : QStringLiteral("Step 1: Select a command for the Receiver Part of the scenario"));
    }
}

void CEditCommand::OnOK() {
    if (!CommandList) return;
    const int position = commands_->currentIndex();
    // The list's last line is the placeholder.
    const int placeholder = CommandList->GetCount() - 1;
    const bool onPlaceholder = Line == placeholder;
    if (onPlaceholder && CommandRecord)
        nv::CopyToField(CommandRecord->Comment, kPlaceholderTextLines);
    // Nothing is ever inserted after the placeholder.
    const int line = Mode == EDIT_INSERT_AFTER && !onPlaceholder ? Line + 1 : Line;

    auto record = std::make_unique<ScenarioCommand>(nv::ZeroCommand());
    // A page that refuses its values keeps the dialog open. A page without parameters is skipped,
    // and the record stays zeroed.
    if (zone_ && zone_->HasParameters() && !zone_->SaveCommand(*record)) return;

    const std::string comment = nv::ToCp1252(comment_->text());
    if (Mode == EDIT_MODIFY) {
        const ScenarioCommand* old = CommandList->Record(Line);
        if (!old) return;
        // Modify mode keeps the old line's code, indentation and part; only the parameters and the
        // comment change.
        record->Message.Code = old->Message.Code;
        record->Indentation = old->Indentation;
        record->Part = old->Part;
        nv::CopyToField(record->Comment, comment);
        // The pointer is taken before the move, because the unique_ptr is null after it.
        CommandRecord = record.get();
        CommandList->ReplaceRecord(Line, std::move(record));
    } else {
        record->Message.Code = CodeOf(IsSenderPart ? 1 : 0, position);
        // New lines start unindented.
        record->Indentation = 0;
        nv::CopyToField(record->Comment, comment);
        record->Part = IsSenderPart ? 1 : 0;
        CommandRecord = record.get();
        Line = line;
        CommandList->InsertLine(line, std::move(record));
    }
    accept();
}

void CEditCommand::keyPressEvent(QKeyEvent* e) {
    // Return and Escape on the dialog itself are ignored; from a control
    // they reach OK and Cancel.
    const bool dialogKey = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape;
    if (dialogKey) {
        QWidget* focus = focusWidget();
        if (!focus || focus == this) {
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            reject();
            return;
        }
        // With OK disabled, Return does nothing but is still consumed.
        if (ok_->isEnabled()) ok_->click();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
