#pragma once
// DownLoadRemote: the small modeless window that shows a download being
// served to another instance (address, port, path, volume, remaining). It is
// created hidden, registers itself with the listener while it exists, and
// takes the listener's texts on the GUI thread; a burst of updates is
// folded into one, and the last values always show.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <mutex>

#include "generator/download/serving_progress.h"

class QLabel;

class DownLoadRemote : public QDialog, public nv::ft::ServingProgress {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 153;
    explicit DownLoadRemote(QWidget* parent = nullptr);
    ~DownLoadRemote() override;

    void BeginServing(const std::string& peerAddress, unsigned port) override;
    void SetRequestedPath(const std::string& path) override;
    void SetVolume(uint64_t size) override;
    void SetRemaining(uint64_t remaining) override;
    void EndServing() override;

    // The value texts (tests).
    QString ValueText(int controlId) const;

private:
    static constexpr int kValues = 5;
    struct Pending {
        QString texts[kValues];
        bool visible = false;
        bool raise = false;  // shown and raised again by a new connection
    };
    void Schedule();  // under lock_
    void Flush();
    void OnInitDialog();
    QLabel* values_[kValues] = {};
    std::mutex lock_;
    Pending pending_;
    bool flushPosted_ = false;
};

// The progress window of the listener (created by the main dialog with its
// first page; null until then).
extern DownLoadRemote* pDownLoadRemote;
