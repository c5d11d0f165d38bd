/*
 * Shows one file's text in a dialog that deletes itself when closed, in a read-only editor with a
 * fixed-width font and no line wrapping. The constructor builds the editor and the Close and
 * Reload buttons, then calls reload once, so the text is there before the window first shows. Each
 * reload reads the whole file again and replaces the editor's text, or puts the open error in its
 * place.
 */
#include "ui/text_file_window.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace skelvar {

TextFileWindow::TextFileWindow(QWidget* parent, const QString& path) : QDialog(parent), path_(path)
{
    setObjectName(QStringLiteral("frmTextViewer"));
    // Closing destroys the window, so a pointer kept to it is not valid after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QFileInfo(path).fileName());
    auto* v = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("txtFile"));
    text_->setAccessibleName(tr("Contents of %1").arg(QFileInfo(path).fileName()));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    v->addWidget(text_, 1);
    // Buttons of our own caption: a standard button would ask the desktop's
    // theme for its icon, which is not needed here.
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("cmdClose"));
    QPushButton* again = buttons->addButton(tr("&Reload"), QDialogButtonBox::ActionRole);
    again->setObjectName(QStringLiteral("cmdReload"));
    connect(again, &QPushButton::clicked, this, &TextFileWindow::reload);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    v->addWidget(buttons);
    resize(720, 520);
    reload();
}

void TextFileWindow::reload()
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened leaves the window open, with the path and the reason shown
        // as its text.
        text_->setPlainText(tr("Cannot read %1: %2").arg(path_, file.errorString()));
        return;
    }
    // The bytes are decoded with the local 8-bit codec. The cursor then goes to the end, so the
    // last lines are in view.
    text_->setPlainText(QString::fromLocal8Bit(file.readAll()));
    text_->moveCursor(QTextCursor::End);
}

} // namespace skelvar
