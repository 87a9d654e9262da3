/*
 * Drives CACEdit and its suggestion list CACListWnd with real Qt key and mouse events in a shown
 * dialog, then checks the list's matches, size, selection, painting and the history it stores.
 * AcDialog builds a dialog holding the edit and a default OK button, gives the edit a control id
 * and binds it to the fixture's own history list, then shows and activates the dialog and focuses
 * the edit before any input is sent. AcEditTest turns auto-completion on in SetUp because one test
 * switches it off. The tests read list and edit members such as m_MatchList and m_SelIndex
 * directly, next to what is visible on screen.
 */
#include "generator/controls/ac_edit.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

#include "generator/controls/app_state.h"
#include "generator/controls/control_id.h"
#include "generator/controls/syscolor.h"
#include "pixels.h"
#include "tests/support/temp_env.h"

namespace {

using namespace nv::vk;

struct AcDialog {
    std::unique_ptr<QDialog> dlg = std::make_unique<QDialog>();
    // The edit and the button are children of the dialog, which deletes them; dlg is declared
    // first, so it exists when they are created.
    CACEdit* edit = new CACEdit(dlg.get());
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), dlg.get());
    QStringList history;

    explicit AcDialog(QStringList entries = {}) : history(std::move(entries)) {
        auto* layout = new QVBoxLayout(dlg.get());
        layout->addWidget(edit);
        layout->addWidget(ok);
        // The default button lets Return accept the dialog, which
        // EnterAndEscapeCloseTheListAndDoNotReachTheDialog relies on once the list is closed.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, dlg.get(), &QDialog::accept);
        nv::SetCtrlId(edit, 1237);
        // The edit works on this object's history list, so tests read history to see what
        // AddSearchString and RemoveAllSearchStrings changed.
        edit->Init(&history);
        edit->SetMode(16);
        dlg->move(100, 100);
        dlg->resize(260, 120);
        dlg->show();
        // The focus and list checks need an active window with the edit focused; processEvents
        // lets the show and focus settle before input arrives.
        QApplication::setActiveWindow(dlg.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        edit->setFocus();
        QApplication::processEvents();
    }
    CACListWnd& list() { return edit->m_SuggestionList; }
};

class AcEditTest : public ::testing::Test {
protected:
    void SetUp() override { nv::controls::SetAutoCompleteEnabled(true); }
};

QStringList Addresses(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << QStringLiteral("10.0.0.%1").arg(i + 1);
    return out;
}

TEST_F(AcEditTest, TypedTextShowsMatchingEntriesSortedWithoutCase) {
    AcDialog d({QStringLiteral("192.168.1.2"), QStringLiteral("ANY_ADDRESS"), QStringLiteral("10.0.0.1")});
    EXPECT_EQ(d.edit->m_Mode, 17);
    QTest::keyClicks(d.edit, QStringLiteral("1"));
    ASSERT_TRUE(d.list().isVisible());
    // Typing "1" matches both addresses but not ANY_ADDRESS, and digits sort before letters.
    EXPECT_EQ(d.list().m_MatchList, (QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("192.168.1.2")}));
    EXPECT_TRUE(d.edit->hasFocus()) << "the list never takes the focus";
    // Placed just below the edit, as wide as it.
    const QPoint editBottomLeft = d.edit->mapToGlobal(QPoint(0, d.edit->height()));
    EXPECT_EQ(d.list().geometry().topLeft(), editBottomLeft);
    EXPECT_EQ(d.list().width(), d.edit->width());

    d.edit->clear();
    EXPECT_FALSE(d.list().isVisible()) << "an empty text hides the list";
    QTest::keyClicks(d.edit, QStringLiteral("a"));
    EXPECT_EQ(d.list().m_MatchList, QStringList{QStringLiteral("ANY_ADDRESS")});
    QTest::keyClicks(d.edit, QStringLiteral("x"));
    EXPECT_FALSE(d.list().isVisible()) << "no match hides it";

    d.edit->clear();
    QTest::keyClick(d.edit, Qt::Key_Down);
    ASSERT_TRUE(d.list().isVisible()) << "a navigation key in an empty field opens the whole history";
    EXPECT_EQ(d.list().m_MatchList, (QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("192.168.1.2"),
                                                 QStringLiteral("ANY_ADDRESS")}));
}

TEST_F(AcEditTest, EightRowsHighThenAScrollBar) {
    for (int n : {8, 9, 20}) {
        AcDialog d(Addresses(n));
        QTest::keyClicks(d.edit, QStringLiteral("10"));
        ASSERT_TRUE(d.list().isVisible()) << n;
        const int rows = std::min(n, 8);
        // The two extra pixels are the one-pixel frame above and below the rows. With 20 entries
        // the list stays 8 rows high, 8 * m_ItemHeight + 2.
        EXPECT_EQ(d.list().height(), rows * d.list().m_ItemHeight + 2) << n;
        EXPECT_EQ(d.list().m_VisibleItems, rows) << n;
        EXPECT_EQ(d.list().ScrollBarShown(), n > 8) << n;
    }
}

TEST_F(AcEditTest, KeysMoveWithWrapAroundAndWriteTheEntry) {
    AcDialog d(Addresses(12));
    QSignalSpy notify(d.edit, &CACEdit::autoCompleteNotify);
    QTest::keyClicks(d.edit, QStringLiteral("10"));
    const QStringList shown = d.list().m_MatchList;
    // Drops the notifications raised by typing, so only those from the key steps are counted.
    notify.clear();
    // Trace with 12 entries and pages of 8 rows: PageDown from 0 gives 8, and again gives 16, held
    // at 11. PageUp from 11 gives 3, and again gives -5, held at 0.
    struct Step {
        Qt::Key key;
        int selection;
    } steps[] = {
        {Qt::Key_Up, 11},       // no selection: up goes to the last entry
        {Qt::Key_Down, 0},      // down from the last goes to the first
        {Qt::Key_PageDown, 8},  // a page of 8 rows
        {Qt::Key_PageDown, 11}, // stops at the last
        {Qt::Key_PageUp, 3},
        {Qt::Key_PageUp, 0},  // stops at the first
        {Qt::Key_End, 11},
        {Qt::Key_Home, 0},
    };
    for (const auto& s : steps) {
        QTest::keyClick(d.edit, s.key);
        EXPECT_EQ(d.list().m_SelIndex, s.selection) << s.key;
        EXPECT_EQ(d.edit->text(), shown.at(s.selection)) << "written at once";
        EXPECT_EQ(d.edit->cursorPosition(), d.edit->text().size()) << "caret at the end";
        EXPECT_TRUE(d.list().isVisible());
        EXPECT_EQ(d.list().m_MatchList, shown) << "writing the entry starts no new search";
        // The eight rows on view run from m_TopIndex to m_TopIndex + 7.
        const bool visible = s.selection >= d.list().m_TopIndex && s.selection < d.list().m_TopIndex + 8;
        EXPECT_TRUE(visible) << "kept in view";
    }
    int chosen = 0;
    for (const auto& args : notify)
        if (args.at(0).toInt() == kAcNotifyChosen) ++chosen;
    EXPECT_EQ(chosen, static_cast<int>(std::size(steps)));
}

TEST_F(AcEditTest, EnterAndEscapeCloseTheListAndDoNotReachTheDialog) {
    // Return clicks the default OK and raises accepted; Escape raises rejected.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        AcDialog d(Addresses(3));
        QSignalSpy accepted(d.dlg.get(), &QDialog::accepted);
        QSignalSpy rejected(d.dlg.get(), &QDialog::rejected);
        QTest::keyClicks(d.edit, QStringLiteral("10"));
        ASSERT_TRUE(d.list().isVisible());
        QTest::keyClick(d.edit, key);
        EXPECT_FALSE(d.list().isVisible());
        EXPECT_EQ(accepted.count() + rejected.count(), 0);
        EXPECT_TRUE(d.dlg->isVisible());
        // With the list closed the key is the dialog's again.
        QTest::keyClick(d.edit, key);
        EXPECT_EQ(accepted.count() + rejected.count(), 1);
    }
}

TEST_F(AcEditTest, HistoryEntriesAddAndStore) {
    AcDialog d;
    d.edit->AddSearchString(QStringLiteral("10.0.0.1"));
    // The exact repeat is dropped, "HOST" is kept beside "host" because the comparison heeds case,
    // and the empty and blank texts are ignored.
    d.edit->AddSearchString(QStringLiteral("10.0.0.1"));
    d.edit->AddSearchString(QStringLiteral("host"));
    d.edit->AddSearchString(QStringLiteral("HOST"));
    d.edit->AddSearchString(QString());
    d.edit->AddSearchString(QStringLiteral(" "));
    EXPECT_EQ(d.history, (QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("host"), QStringLiteral("HOST")}));

    QStringList h = Addresses(CACEdit::kHistorySize);
    CACEdit::StoreHistoryEntry(h, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(h.size(), CACEdit::kHistorySize);
    EXPECT_EQ(h.count(QStringLiteral("10.0.0.5")), 1) << "an equal entry is replaced, not doubled";
    EXPECT_EQ(h.last(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(h.first(), QStringLiteral("10.0.0.1"));
    // A new text on a full list drops the first entry, here 10.0.0.1.
    CACEdit::StoreHistoryEntry(h, QStringLiteral("new"));
    EXPECT_EQ(h.size(), CACEdit::kHistorySize);
    EXPECT_EQ(h.first(), QStringLiteral("10.0.0.2")) << "a full history loses its oldest";
    EXPECT_EQ(h.last(), QStringLiteral("new"));
}

TEST_F(AcEditTest, RemovingAllEntriesEmptiesAShownList) {
    AcDialog d(Addresses(5));
    QTest::keyClicks(d.edit, QStringLiteral("10"));
    ASSERT_TRUE(d.list().isVisible());
    // Clears the bound history itself, not only the list's matches, and hides a list that is
    // shown.
    d.edit->RemoveAllSearchStrings();
    EXPECT_TRUE(d.history.isEmpty());
    EXPECT_EQ(d.list().m_Count, 0);
    EXPECT_TRUE(d.list().m_MatchList.isEmpty());
    EXPECT_FALSE(d.list().isVisible());
    QTest::keyClick(d.edit, Qt::Key_Down);  // nothing to show, nothing read
    EXPECT_FALSE(d.list().isVisible());
}

TEST_F(AcEditTest, ProgrammaticWriteAfterSkipOpensNothing) {
    AcDialog d(Addresses(3));
    QSignalSpy notify(d.edit, &CACEdit::autoCompleteNotify);
    // Set by hand so that the next text change, here a programmatic setText, opens no list and
    // sends no notification; the flag then falls back to 0.
    d.edit->m_bSkipAutoCompleteOnce = 1;
    d.edit->setText(QStringLiteral("10.0"));
    EXPECT_FALSE(d.list().isVisible());
    EXPECT_EQ(notify.count(), 0);
    EXPECT_EQ(d.edit->m_bSkipAutoCompleteOnce, 0);
    d.edit->setText(QStringLiteral("10.0."));
    EXPECT_TRUE(d.list().isVisible());
    EXPECT_EQ(notify.count(), 1);
    EXPECT_EQ(notify.at(0).at(0).toInt(), kAcNotifyChanged);
    // The second value of the notification is the control id that AcDialog set through
    // nv::SetCtrlId.
    EXPECT_EQ(notify.at(0).at(1).toInt(), 1237);

    d.list().hide();
    nv::controls::SetAutoCompleteEnabled(false);
    d.edit->clear();
    QTest::keyClicks(d.edit, QStringLiteral("1"));
    EXPECT_FALSE(d.list().isVisible()) << "auto-completion switched off";
    EXPECT_EQ(d.edit->maxLength(), 80);
}

TEST_F(AcEditTest, UserSizeIsKeptAndMovingTheDialogClosesTheList) {
    AcDialog d(Addresses(3));
    QTest::keyClicks(d.edit, QStringLiteral("10"));
    CACListWnd& list = d.list();
    const QPoint grip = list.GripRect().center();
    QTest::mousePress(&list, Qt::LeftButton, {}, grip);
    // Built by hand so that the move carries the held left button. Dragging 60 by 90 pixels from
    // the grip makes the list taller than its three rows need.
    QMouseEvent drag(QEvent::MouseMove, QPointF(grip + QPoint(60, 90)), list.mapToGlobal(QPointF(grip + QPoint(60, 90))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&list, &drag);
    QTest::mouseRelease(&list, Qt::LeftButton, {}, grip + QPoint(60, 90));
    const QSize userSize = list.size();
    EXPECT_GT(userSize.height(), 3 * list.m_ItemHeight + 2);

    d.edit->clear();
    QTest::keyClicks(d.edit, QStringLiteral("10.0.0.1"));
    ASSERT_TRUE(list.isVisible());
    EXPECT_EQ(list.size(), userSize) << "one match, still the user's size";

    d.dlg->move(d.dlg->pos() + QPoint(30, 0));
    // The list closes through events that follow the move, so the check polls for up to five
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!list.isVisible(), 5000);

    // A dialog that closes takes the list with it.
    d.edit->clear();
    QTest::keyClicks(d.edit, QStringLiteral("10"));
    ASSERT_TRUE(list.isVisible());
    d.dlg->hide();
    // Hiding the dialog closes the list at once, with no wait.
    EXPECT_FALSE(list.isVisible());
}

TEST_F(AcEditTest, ClickingAnEntryWritesItAndClosesTheList) {
    AcDialog d(Addresses(4));
    QTest::keyClicks(d.edit, QStringLiteral("10"));
    CACListWnd& list = d.list();
    // x 20 lies inside the row; y is the middle of row 2 below the one-pixel top frame, 1 + 2h +
    // h/2, which holds the third sorted entry, 10.0.0.3.
    const QPoint row2(20, 1 + 2 * list.m_ItemHeight + list.m_ItemHeight / 2);
    QTest::mouseClick(&list, Qt::LeftButton, {}, row2);
    EXPECT_EQ(d.edit->text(), list.m_MatchList.value(2, QStringLiteral("?")));
    EXPECT_EQ(d.edit->text(), QStringLiteral("10.0.0.3"));
    QTRY_VERIFY_WITH_TIMEOUT(!list.isVisible(), 5000);
}

TEST_F(AcEditTest, SelectedRowIsHighlighted) {
    AcDialog d(Addresses(4));
    QTest::keyClicks(d.edit, QStringLiteral("10"));
    // With nothing selected, the first Down selects row 0 and the second selects row 1.
    QTest::keyClick(d.edit, Qt::Key_Down);
    QTest::keyClick(d.edit, Qt::Key_Down);
    CACListWnd& list = d.list();
    const QImage img = nvtest::Grab(&list);
    const int h = list.m_ItemHeight;
    const std::uint32_t highlight = nv::GetSysColor(nv::SysColor::Highlight);
    // Sampled near the right edge, away from the row's text, where only the row's background
    // shows.
    EXPECT_EQ(nvtest::PixelRef(img, list.width() - 4, 1 + h + h / 2), highlight) << "row 1 selected";
    EXPECT_NE(nvtest::PixelRef(img, list.width() - 4, 1 + h / 2), highlight);
    EXPECT_EQ(nvtest::PixelRef(img, 0, 5), nv::GetSysColor(nv::SysColor::WindowText)) << "frame";
}

TEST_F(AcEditTest, TypingClearsTheRowsInvalidDisplay) {
    AcDialog d;
    nv::ACEditRowData row;
    // The row starts marked invalid and m_bRevalidate starts cleared, so one typed key must change
    // both.
    row.m_bInvalidDisplay = 1;
    d.edit->SetRowData(&row);
    d.edit->m_bRevalidate = 0;
    QTest::keyClicks(d.edit, QStringLiteral("h"));
    EXPECT_EQ(row.m_bInvalidDisplay, 0);
    EXPECT_EQ(d.edit->m_bRevalidate, 1);

    AcDialog host;
    bool hostInvalid = true;
    // The callback reports whether the host was invalid before it clears it; the test checks only
    // that typing cleared it.
    host.edit->SetHostInvalidClear([&hostInvalid] {
        const bool was = hostInvalid;
        hostInvalid = false;
        return was;
    });
    QTest::keyClicks(host.edit, QStringLiteral("h"));
    EXPECT_FALSE(hostInvalid);
}

TEST_F(AcEditTest, ColoursByRowIdentifier) {
    struct Case {
        int id;
        std::uint32_t back;
    } cases[] = {{1003, 0xF7F7F7}, {1017, 0xE4E4E4}, {1199, 0xE4E4E4}, {1237, 0xF7F7F7},
                 {1252, 0xE4E4E4}, {1251, 0xF7F7F7}, {15300, 0}};
    for (const auto& c : cases) {
        CACEdit e;
        nv::SetCtrlId(&e, c.id);
        // A back of 0 in the table means the system window colour is expected.
        const std::uint32_t expected = c.back ? c.back : nv::GetSysColor(nv::SysColor::Window);
        EXPECT_EQ(e.BackColor(), expected) << c.id;
        e.resize(100, 24);
        // The painted middle pixel must match as well, not only the value BackColor() returns.
        EXPECT_EQ(nvtest::PixelRef(nvtest::Grab(&e), 50, 12), expected) << c.id;
    }
}

TEST(PlainToolTip, MarkupIsShownAsWritten) {
    // Markup and ampersands come back escaped, so a tooltip shows the characters as written
    // instead of formatting them.
    const QString tip = nv::PlainToolTip(QStringLiteral("<b>row</b> & <img src=x>"));
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;row&lt;/b&gt; &amp; &lt;img src=x&gt;")));
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
}

}  // namespace

namespace {

TEST_F(AcEditTest, PathModesOfferTheEntriesOfTheTypedFolder) {
    nvtest::TempDir tmp;
    nvtest::WriteFileBytes(tmp / "alpha.txt", "a");
    nvtest::WriteFileBytes(tmp / "beta", "b");
    // A name starting with a dot, expected to be left out of the matches.
    nvtest::WriteFileBytes(tmp / ".alsecret", "s");
    std::filesystem::create_directory(tmp / "alpine");
    const QString root = QString::fromStdString(tmp.str()) + QLatin1Char('/');

    AcDialog d;
    d.edit->SetMode(4);
    EXPECT_EQ(d.edit->m_Separators, QStringLiteral("/"));
    QTest::keyClicks(d.edit, root + QStringLiteral("al"));
    ASSERT_TRUE(d.list().isVisible());
    EXPECT_EQ(d.list().m_MatchList, (QStringList{root + QStringLiteral("alpha.txt"), root + QStringLiteral("alpine/")}))
        << "hidden entries are left out; folders end with the separator";
    EXPECT_EQ(d.edit->m_LastFolder, root);
    // Up with nothing selected picks the last entry, the folder alpine/.
    QTest::keyClick(d.edit, Qt::Key_Up);
    EXPECT_EQ(d.edit->text(), root + QStringLiteral("alpine")) << "a chosen folder loses its trailing separator";

    AcDialog files;
    // With 0x10000 added, the same prefix offers files only.
    files.edit->SetMode(4 | 0x10000);
    QTest::keyClicks(files.edit, root + QStringLiteral("al"));
    EXPECT_EQ(files.list().m_MatchList, QStringList{root + QStringLiteral("alpha.txt")}) << "folders left out";

    AcDialog names;
    names.edit->SetMode(8 | 0x20000);
    // Lists root into the history as bare names; in this mode only the folder is kept.
    names.edit->ListFolder(root);
    EXPECT_EQ(names.history, QStringList{QStringLiteral("alpine/")}) << "bare names, files left out";
    // Upper-case typing still matches, since matching ignores case.
    QTest::keyClicks(names.edit, QStringLiteral("AL"));
    EXPECT_EQ(names.list().m_MatchList, QStringList{QStringLiteral("alpine/")});
}

}  // namespace

namespace {

TEST_F(AcEditTest, SeparatedListModeCompletesTheWordAtTheCaret) {
    AcDialog d({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("bravo")});
    d.edit->SetMode(2);
    d.edit->m_Separators = QStringLiteral(";");
    // Only the text after the last ";" before the caret, here "b", is matched, which gives beta
    // and bravo.
    QTest::keyClicks(d.edit, QStringLiteral("alpha;b"));
    ASSERT_TRUE(d.list().isVisible());
    EXPECT_EQ(d.list().m_MatchList, (QStringList{QStringLiteral("beta"), QStringLiteral("bravo")}));
    QTest::keyClick(d.edit, Qt::Key_Down);
    // Down writes the first match over the partial word and keeps the text before the separator.
    EXPECT_EQ(d.edit->text(), QStringLiteral("alpha;beta"));
    EXPECT_EQ(d.edit->selectedText(), QStringLiteral("beta")) << "the chosen word is selected";
    EXPECT_EQ(d.list().m_MatchList.size(), 2) << "writing it starts no new search";
}

}  // namespace
