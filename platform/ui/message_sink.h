#pragma once
// Message boxes go through one sink: a QMessageBox in the GUI, a recorder in
// tests, and, for starts that nobody watches, trace + event log (+ the text
// an automation reply is waiting for).
//
// A process started with NV_MESSAGE_CAPTURE_FILE in its environment records
// its boxes in that file and answers each with its default button, so that
// tests of real program processes never block on a box.
#include <QString>
#include <functional>
#include <mutex>
#include <vector>

class QWidget;

namespace nv {

enum class MessageIcon { None, Error, Warning, Information, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct MessageRequest {
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    bool topmost = false;
    QWidget* owner = nullptr;
};

// The answer a box gives when nobody is there to click (Enter).
MessageAnswer DefaultAnswer(MessageButtons buttons);

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Callable from any thread; a GUI sink shows the box on the GUI thread
    // and waits for it.
    virtual MessageAnswer Show(const MessageRequest& request) = 0;
};

// The process's sink; SetMessageSink(nullptr) restores the default (the
// capture file when NV_MESSAGE_CAPTURE_FILE is set, else QMessageBox).
MessageSink& Messages();
void SetMessageSink(MessageSink* sink);

// The program's title, the caption of its boxes.
void SetProgramTitle(const QString& title);
QString ProgramTitle();

// A box with the program title.
MessageAnswer ShowMessage(const QString& text, MessageIcon icon, MessageButtons buttons = MessageButtons::Ok,
                          QWidget* owner = nullptr);

// The same, unless nobody watches (a start that nobody attends): then the
// text goes to the trace and the event log (UnattendedMessageSink) and the
// default answer comes back at once.
MessageAnswer ShowMessageUnlessUnattended(const QString& text, MessageIcon icon, bool unattended);

class QtMessageSink : public MessageSink {
public:
    MessageAnswer Show(const MessageRequest& request) override;
};

// Records boxes and answers from a script (tests). Thread-safe.
class RecordingMessageSink : public MessageSink {
public:
    MessageAnswer Show(const MessageRequest& request) override;
    void QueueAnswer(MessageAnswer a);
    std::vector<MessageRequest> shown() const;
    void clear();

private:
    mutable std::mutex lock_;
    std::vector<MessageRequest> shown_;
    std::vector<MessageAnswer> answers_;
};

// Unattended runs: each box becomes a trace line (mask 0x1) and an event-log
// entry, and its text is handed to textTaker when one is set (the pending
// automation reply). Answers with the default button.
class UnattendedMessageSink : public MessageSink {
public:
    explicit UnattendedMessageSink(std::function<void(const QString&)> textTaker = {})
        : textTaker_(std::move(textTaker)) {}
    MessageAnswer Show(const MessageRequest& request) override;

private:
    std::function<void(const QString&)> textTaker_;
};

// The capture file's reader (tests): one request per entry, title and text.
std::vector<MessageRequest> ReadMessageCaptureFile(const QString& path);

}  // namespace nv
