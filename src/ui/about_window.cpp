// frmAbout.

#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/app_identity.h"
#include "ui/main_window.h"
#include "ui/widget_helpers.h"

namespace skelvar {

// "&About": the program's name and version and what it is for, modal.
void MainWindow::showAboutWindow()
{
    // The dialog lives on the stack and exec() blocks until OK closes it; the layouts and labels
    // are its children, so all of them go with it when the method returns.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("frmAbout"));
    dialog.setWindowTitle(tr("About %1").arg(QString::fromLatin1(kAppName)));
    auto* v = new QVBoxLayout(&dialog);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(&dialog);
    icon->setPixmap(windowIcon().pixmap(64, 64));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* text = valueLabel(&dialog, "lblAbout", tr("About"));
    // Plain text, so the two newlines split the full title from the description and nothing in
    // either is read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setText(QString::fromLatin1(kAppFullTitle) +
                  tr("\n\nAn editor for the ship models of Farstead and Farstead:Riftfall: geometry, "
                     "extension chunks, animations and textures."));
    text->setWordWrap(true);
    top->addWidget(text, 1);
    v->addLayout(top);
    QPushButton* ok = button(&dialog, "cmdOK", tr("OK"));
    // As the default button, OK is pressed by Enter, which accepts and closes the dialog.
    ok->setDefault(true);
    v->addWidget(ok, 0, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.resize(380, 180);
    dialog.exec();
}

} // namespace skelvar
