/*
 * The listener thread calls the ServingProgress methods, which only write the newest texts and
 * visibility into pending_ under lock_ and ask Schedule for a flush. Flush runs on the GUI thread
 * through GuiInvoker, copies pending_ out under the lock and applies it to the labels and the
 * window. flushPosted_ keeps at most one flush queued at a time, so a burst of updates costs one
 * repaint. The constructor builds the label grid, publishes the window in pDownLoadRemote and
 * registers it with the listener, and the destructor undoes both.
 */
#include "generator/download/download_remote.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include "platform/ui/gui_invoker.h"
#include "platform/ui/qtext.h"
#include "platform/ui/title_width.h"

DownLoadRemote* pDownLoadRemote = nullptr;

namespace {
struct ValueRow {
    int id;
    const char* name;
    const char* label;
};
// The value statics beside their labels, in window order.
constexpr ValueRow kRows[] = {
    {17032, "IDC_FT_REMOTE_ADDRESS", "Remote IP Address:"},
    {17042, "IDC_FT_REMOTE_PORT", "Port Number:"},
    {17052, "IDC_FT_REMOTE_PATH", "Local Filename downloaded by the Remote:"},
    {17062, "IDC_FT_REMOTE_VOLUME", "Data volume to send (Bytes):"},
    {17072, "IDC_FT_REMOTE_REMAINING", "Volume of Data remaining (Bytes):"},
};
// Indices into kRows, values_ and Pending::texts; they must follow the order of kRows.
enum { kAddress, kPort, kPath, kVolume, kRemaining };
}  // namespace

DownLoadRemote::DownLoadRemote(QWidget* parent) : QDialog(parent) {
    setObjectName("IDD_DOWNLOAD_REMOTE");
    setWindowTitle("Netvolley V2 Zentrel - File downloading in Progress from a Remote");
    // A title bar with no close or size buttons, so hiding normally follows EndServing.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setModal(false);
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < kValues; ++i) {
        auto* label = new QLabel(kRows[i].label, this);
        values_[i] = new QLabel(this);
        values_[i]->setObjectName(kRows[i].name);
        // Plain text, so a requested path containing '<' is shown as written.
        values_[i]->setTextFormat(Qt::PlainText);
        values_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        values_[i]->setMinimumWidth(220);
        grid->addWidget(label, i, 0);
        grid->addWidget(values_[i], i, 1);
    }
    // The size is fixed after the grid is filled, and the window is at least 440 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(440, 0)));
    nv::KeepTitleVisible(*this);
    OnInitDialog();
    // Stays hidden until the flush after BeginServing shows it.
    hide();
    // Published and registered only once the labels exist, since a listener call can post a Flush
    // at once.
    pDownLoadRemote = this;
    nv::ft::RegisterServingProgress(this);
}

DownLoadRemote::~DownLoadRemote() {
    nv::ft::UnregisterServingProgress(this);  // waits for a listener call in progress
    // The global is cleared only while it still points at this window.
    if (pDownLoadRemote == this) pDownLoadRemote = nullptr;
}

void DownLoadRemote::OnInitDialog() {
    // Centred on the desktop.
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

QString DownLoadRemote::ValueText(int controlId) const {
    // Looks the control id up in kRows; an unknown id gives an empty string.
    for (int i = 0; i < kValues; ++i)
        if (kRows[i].id == controlId) return values_[i]->text();
    return {};
}

void DownLoadRemote::BeginServing(const std::string& peerAddress, unsigned port) {
    std::lock_guard<std::mutex> guard(lock_);
    // A new connection clears the previous transfer's texts before setting the address and port.
    for (QString& t : pending_.texts) t.clear();
    pending_.texts[kPort] = QString::number(port);
    pending_.texts[kAddress] = QString::fromStdString(peerAddress);
    pending_.visible = true;
    // raise makes Flush show and activate the window even when it is already visible.
    pending_.raise = true;
    Schedule();
}

void DownLoadRemote::SetRequestedPath(const std::string& path) {
    std::lock_guard<std::mutex> guard(lock_);
    pending_.texts[kPath] = nv::FromCp1252(path);
    Schedule();
}

void DownLoadRemote::SetVolume(uint64_t size) {
    std::lock_guard<std::mutex> guard(lock_);
    pending_.texts[kVolume] = QString::number(size);
    // Remaining reads 0 until SetRemaining reports the first block.
    pending_.texts[kRemaining] = QStringLiteral("0");
    Schedule();
}

void DownLoadRemote::SetRemaining(uint64_t remaining) {
    std::lock_guard<std::mutex> guard(lock_);
    pending_.texts[kRemaining] = QString::number(remaining);
    Schedule();
}

void DownLoadRemote::EndServing() {
    std::lock_guard<std::mutex> guard(lock_);
    pending_.visible = false;
    Schedule();
}

void DownLoadRemote::Schedule() {
    if (flushPosted_) return;  // the flush already on its way takes the newest values
    flushPosted_ = true;
    // The guarded pointer makes a flush still queued when the window is destroyed do nothing.
    QPointer<DownLoadRemote> self(this);
    nv::GuiInvoker::Post([self] {
        if (self) self->Flush();
    });
}

void DownLoadRemote::Flush() {
    Pending p;
    {
        std::lock_guard<std::mutex> guard(lock_);
        p = pending_;
        // raise is used up by one flush, while the texts and visible stay, so later flushes apply
        // them again.
        pending_.raise = false;
        // Cleared under the lock, so an update arriving after the copy posts a new flush and is
        // not lost.
        flushPosted_ = false;
    }
    for (int i = 0; i < kValues; ++i) values_[i]->setText(p.texts[i]);
    if (p.visible) {
        // Without raise, an already visible window is left in place, so block updates do not take
        // the focus.
        if (p.raise || !isVisible()) {
            show();
            raise();
            activateWindow();
        }
    } else if (isVisible()) {
        hide();
    }
}
