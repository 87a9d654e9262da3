#pragma once
// CSL2Parameters: the "Law Parameters" pane of the law table editor. It
// shows the two parameters of the current law for the kind that the editor's
// combo shows, validates them at every change (a failure locks the editor
// until they are valid again), stores every valid change into the current
// working entry, and tells what the law will generate. A plain child widget
// of the editor: Enter and Escape reach the editor's OK and Cancel.
#include <QString>
#include <QWidget>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class CInput;
class CXHTMLStatic;
class CSaisieLoiSecondEd;

class CSL2Parameters : public QWidget {
    Q_OBJECT
public:
    explicit CSL2Parameters(CSaisieLoiSecondEd* editor);

    CSaisieLoiSecondEd* m_pEditor;
    QString m_strParam1;
    QString m_strParam2;
    uint8_t m_bUseDefaults = 0;
    uint8_t m_bParam1Invalid = 0;
    uint8_t m_bParam2Invalid = 0;
    uint8_t m_bInfoShrunk = 0;

    void OnInitDialog();
    void Refresh();
    bool Validate();
    void OnParameterChanged(CInput* edit);
    void OnRestoreDefaults();
    void UpdateInformation();

private:
    void CreateControls();
    void SetupForKind(int kind);
    void NameParameters(const char* label1, const char* label2, bool second);
    void NameInformationFields();
    void StoreParameters(int kind);
    void ShowCalculatedRange();
    void SetParameterTexts();
    void ShowInformationLines(bool line1, bool line2, bool lines34);
    QString ReadEdit(CInput* edit) const;

    QGroupBox* frame_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    CInput* param1_ = nullptr;
    CInput* param2_ = nullptr;
    QLabel* cond1_ = nullptr;
    QLabel* cond2_ = nullptr;
    QLabel* rangeLabel_ = nullptr;
    CXHTMLStatic* range_ = nullptr;
    CXHTMLStatic* message_ = nullptr;
    QGroupBox* infoFrame_ = nullptr;
    CXHTMLStatic* info_ = nullptr;
    int infoHeight_ = 0;
    CInput* l1Percent_ = nullptr;
    CXHTMLStatic* l1Result_ = nullptr;
    QLabel* l2Label_ = nullptr;
    CInput* l2Value_ = nullptr;
    CXHTMLStatic* l2Result_ = nullptr;
    QLabel* cumulHeading_ = nullptr;
    CXHTMLStatic* l3Start_ = nullptr;
    CInput* l3Bound_ = nullptr;
    CXHTMLStatic* l3Middle_ = nullptr;
    CInput* l3Percent_ = nullptr;
    CXHTMLStatic* l3End_ = nullptr;
    CXHTMLStatic* l3Result_ = nullptr;
    QLabel* l4Start_ = nullptr;
    CInput* l4Bound_ = nullptr;
    CXHTMLStatic* l4Middle_ = nullptr;
    CInput* l4Percent_ = nullptr;
    CXHTMLStatic* l4End_ = nullptr;
    CXHTMLStatic* l4Result_ = nullptr;
    QPushButton* restore_ = nullptr;
    // Set while the pane itself writes the edits (no change handling).
    bool settingTexts_ = false;
    // The message line is enabled: the parameters are invalid.
    bool messageOn_ = false;
};

// Pixels the information text loses while probability lines are shown (a
// third of its height for Gauss, twice a quarter for Exponential and Pareto).
extern int g_InfoShrink;

class QSvgRenderer;

// A picture control showing one of the program's SVG pictures.
class CPictureStatic : public QWidget {
    Q_OBJECT
public:
    explicit CPictureStatic(QWidget* parent = nullptr);
    void SetPicture(const QString& resource);
    QSize PictureSize() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QSvgRenderer* renderer_;
};

// CSL2Theory: the "Mathematical Theory" pane: the formula of the law kind.
class CSL2Theory : public QWidget {
    Q_OBJECT
public:
    explicit CSL2Theory(CSaisieLoiSecondEd* editor);

    CSaisieLoiSecondEd* m_pEditor;

    void OnInitDialog();
    // The formula of the combo's kind at its place; no selection changes nothing.
    void ShowFormula();
    // The picture shown (229, 233, 234 or 271) and its control.
    int FormulaPicture() const { return picture_; }
    CPictureStatic* formulaControl() const { return formula_; }

private:
    CPictureStatic* formula_ = nullptr;
    int picture_ = 229;
};
