#pragma once
#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace skelvar {

// A read-only window of the program that shows a text file (a log, a
// keyframe dump) when the desktop has no viewer that opens it. "Reload"
// reads the file again; the text can be selected and copied.
class TextFileWindow : public QDialog {
    Q_OBJECT
public:
    TextFileWindow(QWidget* parent, const QString& path);
    void reload();
    QPlainTextEdit* text() const { return text_; }
    const QString& path() const { return path_; }

private:
    QString path_;
    QPlainTextEdit* text_ = nullptr;
};

} // namespace skelvar
