#pragma once
// CXHTMLStatic: a static text in a small markup: <FONT COLOR="name"> with an
// HTML colour name, </FONT>, <b>, </b> and <br>. A closing tag that closes
// nothing open is ignored, tags left open end with the text, and every other
// character is shown as it stands (no other markup, no entities). Only the
// program's own fixed texts and numbers are given to it.
#include <QLabel>
#include <QString>

class CXHTMLStatic : public QLabel {
    Q_OBJECT
public:
    explicit CXHTMLStatic(QWidget* parent = nullptr);

    // The text in the markup above (SetWindowText).
    void SetWindowText(const QString& markup);
    QString GetWindowText() const { return m_strMarkup; }
    // What the reader sees: the text without its markup, <br> as a line break.
    QString PlainText() const { return ToPlainText(m_strMarkup); }

    // The markup as Qt rich text, and as plain text.
    static QString ToRichText(const QString& markup);
    static QString ToPlainText(const QString& markup);

private:
    QString m_strMarkup;
};
