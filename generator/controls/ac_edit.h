#pragma once
// CACEdit: an edit that proposes earlier entries while the user types. After
// every change of the text it shows, just below itself, the suggestion list
// CACListWnd with the stored strings that begin with the typed text (letter
// case ignored), sorted, at most 8 rows high with its own scroll bar and size
// grip. Arrow and page keys or the mouse pick an entry, which is written into
// the edit.
//
// The data of the connection row whose address edit it is lives in a plain
// ACEditRowData owned by the page, so that rows can be filled without widgets
// (for instance by the automation server).
#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

class QScrollBar;
class CACEdit;

namespace nv {

// Page state of one connection row.
struct ACEditRowData {
    std::uint8_t m_bInvalidDisplay = 0;  // show the row's address as invalid
    std::uint8_t m_bAddressInvalid = 0;  // the row's address is invalid
    char m_szDescription[500] = {};      // the row's description and tooltip text
    std::uint32_t m_Ipv6IfIndex = 0;
    std::uint32_t m_InterfaceIPv4 = 0;  // 0 = no interface chosen ("Undefined")
    std::uint8_t m_InterfaceIPv6[16] = {};
    std::uint8_t m_InterfaceIPv6Multicast[16] = {};
    std::uint32_t m_ZoneIndices[16] = {};
};

// Text that comes from files shown as a tooltip exactly as written, never
// interpreted as markup.
QString PlainToolTip(const QString& text);
// Sets such a tooltip on w, and the same text, without the markup that keeps
// its lines whole, as what a screen reader reads as w's description.
void SetPlainToolTip(QWidget* w, const QString& text);

}  // namespace nv

// Keys the list understands (Windows virtual-key codes).
namespace nv::vk {
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_DOWN = 0x28;
}  // namespace nv::vk

// wParam values of the auto-complete notification.
inline constexpr int kAcNotifyChosen = 256;
inline constexpr int kAcNotifyChanged = 1024;
inline constexpr int kAcListId = 1000;

class CACListWnd : public QWidget {
    Q_OBJECT
public:
    CACListWnd();
    ~CACListWnd() override;

    void Init(CACEdit* edit, QStringList* array);
    // Shows the entries that begin with text; -1 (and hidden) when none.
    int FindString(int start, const QString& text, bool displayOnly);
    int FindStringExact(int start, const QString& text) const;
    bool SelectItem(int index);
    bool EnsureVisible(int index, bool animate);
    QString MoveSelection(int key);
    QString GetSelectedString() const;
    void ShowAll();
    void AddSearchString(const QString& text);
    void RemoveAll();
    void SortSearchList();
    static void SortList(QStringList& list);
    int HitTest(const QPoint& clientPoint);
    // Hides the list when the edit's parent moved or changed size since it
    // was shown (the watch timer's tick).
    void CheckParentMoved();

    // Geometry for callers and tests.
    QRect ClientRect() const;
    QRect GripRect() const;
    bool ScrollBarShown() const;
    QScrollBar* ScrollBar() const { return m_VScrollBar; }

    QString m_DrawText;
    char m_PrefixChar = 0;
    QStringList* m_pSearchList = nullptr;
    QStringList m_MatchList;
    QScrollBar* m_VScrollBar = nullptr;
    QRect m_rcUserSize;
    QRect m_rcParentAtShow;
    QPointer<CACEdit> m_pEdit;
    QTimer m_nTimer;
    int m_TopIndex = 0;
    int m_ItemHeight = 16;
    int m_VisibleItems = 0;
    int m_SelIndex = -1;
    int m_Count = 0;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void PlaceScrollBar();
    void UpdateScrollRange();
    void Redraw();
    int RowWidth() const;
    int ScrollExtent() const;
    QRect ParentScreenRect() const;

    bool sizing_ = false;
    QPoint sizingStart_;
    QRect sizingGeometry_;
};

class CACEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CACEdit(QWidget* parent = nullptr);
    ~CACEdit() override;

    // Binds the edit and attaches the history array (owned by the caller).
    void Init(QStringList* array);
    // 16 alone becomes 17 (list mode with flag 16).
    void SetMode(int flags, QStringList* array = nullptr);
    void AddSearchString(const QString& text);
    void RemoveAllSearchStrings();
    void ShowDropDown(bool show);
    bool HandleListKey(int key, bool fromList);
    // The list's notification (wParam 256 when the user clicked an entry).
    void OnAutoCompleteNotify(int wParam, int lParam);
    // Path modes: loads the entries of the folder that path names (the path
    // itself when it ends with "/", else its folder part) as search strings.
    void ListFolder(const QString& path);

    // The connection row this edit belongs to (owned by the page), or null.
    void SetRowData(nv::ACEditRowData* row) { rowData_ = row; }
    nv::ACEditRowData* RowData() const { return rowData_; }
    // For an edit that is not a row edit: what typing clears (the file
    // download dialog's host mark); the callback returns true when it
    // cleared something.
    void SetHostInvalidClear(std::function<bool()> clear) { hostInvalidClear_ = std::move(clear); }

    // Stores an entry in a history as the pages and the download dialog do:
    // an equal entry is replaced, and a full history (30) loses its oldest.
    static void StoreHistoryEntry(QStringList& history, const QString& entry);
    static constexpr int kHistorySize = 30;

    // Colours the edit is drawn with now (COLORREF); -1 in m_crTextOverride
    // keeps the row's text colour.
    std::uint32_t TextColor() const;
    std::uint32_t BackColor() const;
    std::int64_t m_crTextOverride = -1;

    CACListWnd m_SuggestionList;
    std::uint8_t m_bSkipAutoCompleteOnce = 0;
    std::uint8_t m_bRevalidate = 0;
    QString m_Text;
    QString m_Separators;
    QString m_LastFolder;
    char m_QuoteChar = 0;
    int m_Mode = 1;
    std::uint8_t m_bUpdating = 0;
    int m_ControlKind = -1;
    QWidget* m_pComboEdit = nullptr;
    // Parts of the last split path (path modes).
    QString m_szDrive, m_szDir, m_szFileName, m_szExt;

signals:
    // The notification to the parent: wParam 256 after a chosen entry was
    // written, 1024 after every processed change of the text.
    void autoCompleteNotify(int wParam, int ctrlId);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void OnTextChanged();
    static int VirtualKey(int qtKey);
    int FindSeparatorBefore(int n, bool inclusive) const;
    int FindSeparatorAfter(int n) const;
    int QuoteCharBefore(int n) const;

    nv::ACEditRowData* rowData_ = nullptr;
    std::function<bool()> hostInvalidClear_;
};
