#pragma once
// "General Parameters": the statistics refresh time, the throughput sampling
// period, the two echo time-outs, the two socket buffer sizes, and the unit
// system and counter representation settings.
#include <QDialog>
#include <atomic>
#include <cstdint>
#include <functional>

class CMyEdit;
class CSxGroupBox;
class QRadioButton;
class QPushButton;

// 1 scientific counters, 0 standard: 1 at every start; the dialog remembers
// the choice while the program runs.
extern std::atomic<int32_t> g_ScientificDisplay;

class CConfigDisplay : public QDialog {
    Q_OBJECT
public:
    // receiving tells whether the receiver part is receiving now (the buffer
    // sizes then apply only after a restart of that part).
    explicit CConfigDisplay(QWidget* parent = nullptr, std::function<bool()> receiving = {});

    // The record's six values into their fields.
    virtual void LoadValues();

    // Control ids, as the dialog template numbers them (other dialogs use
    // some of these numbers for other controls). Each control's object name
    // is its id's name.
    enum : int {
        IDD = 142,
        IDC_REFRESH_TIME = 1644,
        IDC_SAMPLING_PERIOD = 1645,
        IDC_TCP_ECHO_TIMEOUT = 1646,
        IDC_UDP_ECHO_TIMEOUT = 1647,
        IDC_RECEIVE_BUFFER = 16362,
        IDC_TRANSMIT_BUFFER = 1639,
        IDC_REFRESH_TIME_LABEL = 1899,
        IDC_SAMPLING_PERIOD_LABEL = 1900,
        IDC_TCP_ECHO_TIMEOUT_LABEL = 1901,
        IDC_UDP_ECHO_TIMEOUT_LABEL = 1986,
        IDC_RECEIVE_BUFFER_LABEL = 1987,
        IDC_TRANSMIT_BUFFER_LABEL = 1999,
        IDC_DECIMAL_UNITS = 1872,
        IDC_BINARY_UNITS = 1873,
        IDC_SCIENTIFIC = 1874,
        IDC_STANDARD = 1875,
        IDC_GROUP_REFRESH = 1997,
        IDC_GROUP_TIMEOUT = 1998,
        IDC_GROUP_BUFFERS = 1642,
        IDC_GROUP_UNITS = 1643,
        IDC_GROUP_COUNTERS = 1648,
    };
    CMyEdit* Field(int id) const;

public slots:
    void accept() override;  // OnOK

private:
    struct NumberField;
    CMyEdit* AddField(QWidget* group, const NumberField& field);
    void BuildLayout();

    std::function<bool()> receiving_;
    CMyEdit* refresh_ = nullptr;
    CMyEdit* sampling_ = nullptr;
    CMyEdit* tcpTimeout_ = nullptr;
    CMyEdit* udpTimeout_ = nullptr;
    CMyEdit* receiveBuffer_ = nullptr;
    CMyEdit* transmitBuffer_ = nullptr;
    QRadioButton* decimal_ = nullptr;
    QRadioButton* binary_ = nullptr;
    QRadioButton* scientific_ = nullptr;
    QRadioButton* standard_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
