/*
 * Sends every message box through one sink that can be swapped: Messages() returns the one set by
 * SetMessageSink, or else a default built once from the environment. The default either adds each
 * box to a capture file as an escaped, tab-separated line or shows a QMessageBox, and
 * ReadMessageCaptureFile reads that file back. The sinks without a window answer with
 * DefaultAnswer at once. The program title is guarded by a mutex and becomes every box's caption.
 */
#include "platform/ui/message_sink.h"

#include <QFile>
#include <QMessageBox>
#include <QWidget>
#include <atomic>
#include <memory>

#include "platform/log/report_event.h"
#include "platform/log/trace.h"
#include "platform/ui/gui_invoker.h"
#include "platform/ui/qtext.h"

namespace nv {

namespace {

// Not owned: nothing here deletes the sink stored here, so it must outlive every call that reaches
// it through Messages().
std::atomic<MessageSink*> g_Override{nullptr};
std::mutex g_TitleLock;
QString g_Title = QStringLiteral("Netvolley V2 Zentrel");

// Backslash, line break and tab become two-character escapes, so each capture entry stays on one
// line with exactly two tabs. For example, a title with a real tab between a and b is written as
// a, backslash, t, b.
QString Escape(const QString& s) {
    QString out;
    for (QChar c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

// Reverses Escape. A backslash and the character after it become one character: n becomes a line
// break, t a tab, and any other character is kept, so a doubled backslash gives one. A lone
// backslash at the end stays.
QString Unescape(const QString& s) {
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        QChar e = s[++i];
        out += e == 'n' ? QChar('\n') : e == 't' ? QChar('\t') : e;
    }
    return out;
}

class CaptureFileSink : public MessageSink {
public:
    explicit CaptureFileSink(QString path) : path_(std::move(path)) {}
    // The lock stops lines from boxes on different threads from mixing. If the file cannot be
    // opened, the box is lost but still gets its default answer.
    MessageAnswer Show(const MessageRequest& r) override {
        std::lock_guard<std::mutex> guard(lock_);
        QFile f(path_);
        if (f.open(QIODevice::Append | QIODevice::WriteOnly)) {
            QString line = Escape(r.title) + '\t' + QString::number(static_cast<int>(r.icon)) + '\t' + Escape(r.text) + '\n';
            f.write(line.toUtf8());
        }
        return DefaultAnswer(r.buttons);
    }

private:
    std::mutex lock_;
    QString path_;
};

MessageSink& DefaultSink() {
    // Built on the first call only; a later change to the variable does not switch the sink.
    static std::unique_ptr<MessageSink> sink = []() -> std::unique_ptr<MessageSink> {
        QByteArray capture = qgetenv("NV_MESSAGE_CAPTURE_FILE");
        if (!capture.isEmpty()) return std::make_unique<CaptureFileSink>(QString::fromLocal8Bit(capture));
        return std::make_unique<QtMessageSink>();
    }();
    return *sink;
}

QMessageBox::Icon ToQtIcon(MessageIcon i) {
    switch (i) {
        case MessageIcon::Error: return QMessageBox::Critical;
        case MessageIcon::Warning: return QMessageBox::Warning;
        case MessageIcon::Information: return QMessageBox::Information;
        case MessageIcon::Question: return QMessageBox::Question;
        default: return QMessageBox::NoIcon;
    }
}

}  // namespace

MessageAnswer DefaultAnswer(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
        case MessageButtons::OkCancel: return MessageAnswer::Ok;
        default: return MessageAnswer::Yes;
    }
}

MessageSink& Messages() {
    MessageSink* o = g_Override.load();
    return o ? *o : DefaultSink();
}

void SetMessageSink(MessageSink* sink) { g_Override.store(sink); }

void SetProgramTitle(const QString& title) {
    std::lock_guard<std::mutex> guard(g_TitleLock);
    g_Title = title;
}

QString ProgramTitle() {
    std::lock_guard<std::mutex> guard(g_TitleLock);
    return g_Title;
}

MessageAnswer ShowMessage(const QString& text, MessageIcon icon, MessageButtons buttons, QWidget* owner) {
    MessageRequest r;
    r.title = ProgramTitle();
    r.text = text;
    r.icon = icon;
    r.buttons = buttons;
    r.owner = owner;
    return Messages().Show(r);
}

// The unattended path bypasses any sink set with SetMessageSink and uses a fresh one with no text
// taker. Its buttons stay at Ok, so it answers Ok.
MessageAnswer ShowMessageUnlessUnattended(const QString& text, MessageIcon icon, bool unattended) {
    if (!unattended) return ShowMessage(text, icon);
    MessageRequest r;
    r.title = ProgramTitle();
    r.text = text;
    r.icon = icon;
    return UnattendedMessageSink().Show(r);
}

MessageAnswer QtMessageSink::Show(const MessageRequest& r) {
    // Starts as the default, so the default comes back when the box cannot be shown. Otherwise the
    // lambda overwrites it through its reference.
    MessageAnswer answer = DefaultAnswer(r.buttons);
    auto show = [&r, &answer] {
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        switch (r.buttons) {
            case MessageButtons::Ok: buttons = QMessageBox::Ok; break;
            case MessageButtons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
            case MessageButtons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
            case MessageButtons::YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
        }
        QMessageBox box(ToQtIcon(r.icon), r.title, r.text, buttons, r.owner);
        // Texts carry names from files and the user: never read as markup.
        box.setTextFormat(Qt::PlainText);
        if (r.topmost) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        switch (box.exec()) {
            case QMessageBox::Ok: answer = MessageAnswer::Ok; break;
            case QMessageBox::Yes: answer = MessageAnswer::Yes; break;
            case QMessageBox::No: answer = MessageAnswer::No; break;
            default: answer = MessageAnswer::Cancel; break;
        }
    };
    if (GuiInvoker::IsGuiThread()) {
        show();
    } else if (!GuiInvoker::Call(show)) {
        // The GUI is gone: the box cannot be shown, keep its text.
        WriteTrace(TRACE_ERROR, "%s", ToCp1252(r.text).c_str());
    }
    return answer;
}

// Every request is recorded. Answers are used in the order they were queued, and the default
// answer is given once the queue is empty.
MessageAnswer RecordingMessageSink::Show(const MessageRequest& r) {
    std::lock_guard<std::mutex> guard(lock_);
    shown_.push_back(r);
    if (answers_.empty()) return DefaultAnswer(r.buttons);
    MessageAnswer a = answers_.front();
    answers_.erase(answers_.begin());
    return a;
}

void RecordingMessageSink::QueueAnswer(MessageAnswer a) {
    std::lock_guard<std::mutex> guard(lock_);
    answers_.push_back(a);
}

std::vector<MessageRequest> RecordingMessageSink::shown() const {
    std::lock_guard<std::mutex> guard(lock_);
    return shown_;
}

// Clears only the recorded boxes; answers still in the queue wait for the next boxes.
void RecordingMessageSink::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    shown_.clear();
}

// The trace and the event log get Windows-1252 bytes, with '?' for characters it cannot hold; the
// text taker gets the original string.
MessageAnswer UnattendedMessageSink::Show(const MessageRequest& r) {
    std::string text = ToCp1252(r.text);
    WriteTrace(TRACE_ERROR, "%s", text.c_str());
    MyReportEvent(text.c_str());
    if (textTaker_) textTaker_(r.text);
    return DefaultAnswer(r.buttons);
}

std::vector<MessageRequest> ReadMessageCaptureFile(const QString& path) {
    std::vector<MessageRequest> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    // The final newline leaves an empty piece, which is skipped like any line without exactly
    // three fields. Buttons, topmost and owner are not in the file, so they keep their defaults.
    for (const QByteArray& raw : f.readAll().split('\n')) {
        QStringList parts = QString::fromUtf8(raw).split('\t');
        if (parts.size() != 3) continue;
        MessageRequest r;
        r.title = Unescape(parts[0]);
        r.icon = static_cast<MessageIcon>(parts[1].toInt());
        r.text = Unescape(parts[2]);
        out.push_back(r);
    }
    return out;
}

}  // namespace nv
